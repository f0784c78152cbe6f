// Senders of HUD texts and chat lines, and the client test for chat senders.
#pragma once
#include "base/plugin.h"

constexpr int speedoChannel = 10;  // speedometer line
constexpr int statusChannel = 12;  // status block
constexpr int HUD_TEXT_MAX = 511;  // characters of one HUD text on the wire

// Every caller starts from a copy of this block.
extern const hudtextparms_t defaultHudTextParams;

// One TE_TEXTMESSAGE to the player; nothing unless IsValidClient(pEntity), nothing for a null/empty text.
void SendHudText(edict_t *pEntity, const hudtextparms_t &params, const char *text);
// A chat line as if said by the sender; nothing unless IsValidClient(sender).
void SayTextFromPlayer(const char *text, edict_t *sender);
// A chat line with no player as sender.
void SayTextFromServer(const char *text);
// In use, a client and not being removed.
bool IsValidClient(const edict_t *pEntity);
