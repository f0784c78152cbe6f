// What a connecting human gets: a fresh record, his configuration alias and the welcome text.
#pragma once
#include "base/plugin.h"

constexpr int WELCOME_TEXT_SIZE = 1024;

void WelcomeOnConnect(edict_t *pEntity, const char *name);
