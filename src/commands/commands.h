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

// A bare alias name the plugin runs in players' consoles (a trigger alias,
// the connect-time configuration alias) sent back by a client that has not
// defined it: taken silently. Checked after the dispatcher, whatever
// corvid_options holds, as the configuration alias is sent whatever it holds.
bool TakeReturnedAlias(edict_t *pEntity);

// The names of the client command table, for the guides' check.
int ClientCommandCount();
const char *ClientCommandName(int index);

// ---- chat.cpp ----

constexpr size_t TOKEN_BUFFER_SIZE = 8192;      // working text of token replacement
constexpr size_t CHAT_LINE_SIZE = 128;          // one decorated chat line, "\n" included
constexpr size_t REISSUE_TEXT_SIZE = 512;       // "say ...;" sent back to the player's console
constexpr char CHAT_COLOUR_CODE = 2;            // first byte of a SayText line: the sender's colour
constexpr int REISSUE_MEMORY_SLOTS = 4;         // re-issued lines one player can have on the way at once
constexpr float REISSUE_RETURN_SECONDS = 5.0f;  // a re-issued line not back by then is forgotten

// say / say_team: expands first-stage tokens by sending the line back to the
// player's console, or builds and delivers the line itself. A line it sent
// back is recognised when it returns and not expanded again, so every chat
// line costs at most one round trip. True = consumed.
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

// A trigger alias name this file sends to players' consoles (strigger_kill, ...).
bool IsTriggerAlias(const char *word);

// Cuts to 255 characters (and to the buffer) and replaces, in place, the
// characters a file name or the client's console must not see: control
// characters and blanks among them.
void SanitizeFileName(char *name, size_t size);

// "<map>-<YYYY-mm-dd-HHMMSS>" for the local time now, sanitised.
void BuildDemoName(char *name, size_t size);

// State as the freshly loaded library holds it (no re-issued line remembered). For tests;
// not the level-change reset.
void FreshLoadCommands();
