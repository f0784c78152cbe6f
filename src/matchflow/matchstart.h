// corvid_startmatch: end a clan-match prematch early and move the time limit
// so the whole match length still lies ahead.
#pragma once

void StartMatchCommand();
