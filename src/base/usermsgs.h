// The game's user-message numbers, found by name through Metamod. Read by the
// message hooks and by the senders that write the game's own messages.
#pragma once
#include "base/plugin.h"

// User-message numbers found by name; 0 = not known (yet).
struct UserMsgIds {
    int textMsg;
    int deathMsg;
    int teamScore;
    int sayText;
    int hudText;
    int hudTextPro;
    int statusText;
    int statusValue;
};

extern UserMsgIds userMsgIds;

// Looks all eight numbers up by name (repeated until the game registered them).
void LookUpUserMessages();

// No number known, as in a freshly loaded library. For tests.
void FreshLoadUserMessages();
