// The player's console commands, the chat macros and the event triggers.
// Grouped by the file that defines them.
#pragma once
#include <cstddef>

#include "base/plugin.h"

struct PlayerRecord;

// ---- dispatcher.cpp ----

// playerclass while the game handles a class command; the trigger step puts
// the held-back class back on the next think frame.
constexpr int CLASS_HELD_BACK = 20;

// Recognises the plugin's own client commands (word 0 of the command being
// handled). True when the command is consumed and the game must not see it.
bool DispatchClientCommand(edict_t *pEntity);

// The answer of "nextmap": the first valid map after the current map's first
// entry in the cycle file, else the file's first word. False (and an empty
// name) when the file is missing or holds no word.
bool NextMapInCycle(char *mapName, size_t size);

// ---- chat.cpp ----

constexpr size_t TOKEN_BUFFER_SIZE = 8192;  // working text of token replacement
constexpr size_t CHAT_LINE_SIZE = 128;      // one decorated chat line, "\n" included
constexpr size_t REISSUE_TEXT_SIZE = 512;   // "say ...;" sent back to the player's console
constexpr char CHAT_COLOUR_CODE = 2;        // first byte of a SayText line: the sender's colour

// say / say_team: expands first-stage tokens by sending the line back to the
// player's console, or builds and delivers the line itself. True = consumed.
bool HandleSay(edict_t *sender);

// Builds and delivers one decorated chat line to everyone, or to the team.
void SayToPlayers(edict_t *sender, bool teamOnly);

// Replaces every occurrence of token in text (in place, within size bytes).
// Inserted text is never searched again. False when the result was cut.
bool ReplaceToken(const char *token, const char *replacement, char *text, size_t size);

// First-stage expansion of a say argument string. True when a token was
// found; the result then holds the line to re-issue (without the command word).
bool ExpandFirstStage(edict_t *sender, const char *args, char *result, size_t size);

// The client in the player's crosshair, or null.
edict_t *FindAimTarget(edict_t *player);

// Remembers the name in the player's crosshair; true when a name was stored.
bool StoreAimName(edict_t *player);

// ---- triggers.cpp ----

// Bits of corvid_triggers: which event flags run a trigger alias.
constexpr int TRIGGER_KILLED_SENTRY = 0x01;
constexpr int TRIGGER_SENTRY_LOST = 0x02;
constexpr int TRIGGER_TEAM_CAPTURE = 0x04;
constexpr int TRIGGER_ENEMY_CAPTURE = 0x08;
constexpr int TRIGGER_ROUND_END = 0x10;
constexpr int TRIGGER_SUICIDE = 0x20;
constexpr int TRIGGER_DEATH = 0x40;
constexpr int TRIGGER_KILL = 0x80;

constexpr size_t DEMO_NAME_SIZE = 256;

// Turns the player's raised event flags into client commands, in a fixed order.
void RunPlayerEvents(edict_t *pEntity);
// The same for a human player whose record the caller has already found.
void RunPlayerEventsFor(edict_t *pEntity, PlayerRecord *record);

// Cuts to 255 characters (and to the buffer) and replaces, in place, the
// characters a file name or the client's console must not see.
void SanitizeFileName(char *name, size_t size);

// "<map>-<YYYY-mm-dd-HHMMSS>" for the local time now, sanitised.
void BuildDemoName(char *name, size_t size);
