// Turns the recorded events into what players and the operator see: HUD texts
// by channel with position and colour, chat lines, console prints, stuffed
// commands, menus, server commands, logs, changed variables. Plain text or
// JSON lines.
#pragma once
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "sim/engine.h"

namespace sim {

// A decoded TE_TEXTMESSAGE temporary entity.
struct HudTextMessage {
    int channel = 0;
    float x = 0, y = 0;
    int effect = 0;
    int r1 = 0, g1 = 0, b1 = 0, a1 = 0, r2 = 0, g2 = 0, b2 = 0, a2 = 0;
    float fadeIn = 0, fadeOut = 0, hold = 0, fxTime = 0;
    std::string text;
};

bool DecodeHudText(const Event &event, HudTextMessage *hud);

// The string items of a message of this user-message name, or false.
bool MessageNamed(const Event &event, const char *name);
// First string item of a message ("" when none).
std::string FirstString(const Event &event);
// A chat or log text as read: the leading colour code and the trailing line end taken off.
std::string DisplayText(const std::string &raw);
// Escapes control characters (\n, \x02) for one-line display.
std::string Escape(const std::string &text);

struct Transcript {
    FILE *out = stdout;
    bool json = false;
    bool verbose = false;  // also hook results and what the game library saw
    bool hideHud = false;  // HUD texts counted, not printed (a long quiet wait)
    int hiddenHud = 0;
    size_t printed = 0;  // events up to here are printed
    int lastFrame = -1;
    double lastTime = -1;
    std::map<int, std::string> menus;  // ShowMenu pieces still to come, per player
    std::map<int, int> menuKeys;
    std::map<int, int> menuTime;
    // A line held back so that the same text to several players prints once.
    bool held = false;
    int heldFrame = 0;
    double heldTime = 0;
    std::string heldWho, heldKind, heldText;
    std::vector<std::string> heldBlock;
};

// Prints every event recorded since the last call.
void PrintNewEvents(Transcript &transcript);

}  // namespace sim
