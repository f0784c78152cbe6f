// Each player's screen at chosen moments, as one self-contained HTML page:
// the HUD texts he sees (at their positions, in their colours, by channel)
// on a 4:3 frame, his last chat lines and an open menu. The state is read
// from the recorded events, as the player's client would build it.
#pragma once
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "sim/engine.h"
#include "sim/transcript.h"

namespace sim {

inline constexpr size_t SCREEN_CHAT_LINES = 5;  // chat lines kept per player

struct ScreenHud {
    HudTextMessage hud;
    double shownAt = 0;  // level time the text arrived
};

struct ScreenChat {
    std::string text;  // as shown: colour code and line end taken off
    double at = 0;
};

// What one client shows; reset when he (re)connects and at a new level.
struct PlayerScreen {
    std::map<int, ScreenHud> hud;  // the last text per channel: a new one replaces it
    std::deque<ScreenChat> chat;   // the last SCREEN_CHAT_LINES lines, oldest first
    std::string menuPieces;        // a ShowMenu text still to be completed
    bool menuOpen = false;
    std::string menuText;
    int menuKeys = 0;
    int menuSeconds = -1;  // -1: until answered or replaced
    double menuAt = 0;
};

struct ScreenPlayer {
    int index = 0;
    std::string label;
    std::string team;
    std::string playerClass;
    PlayerScreen screen;
};

struct ScreenShot {
    std::string label;
    double time = 0;
    int frame = 0;
    std::string map;
    std::vector<ScreenPlayer> players;
};

struct ScreenBook {
    PlayerScreen screens[MAX_SIM_CLIENTS + 1];
    size_t followed = 0;  // events up to here are read
    double lastTime = 0;  // level time of the last event read
    std::vector<ScreenShot> shots;
};

// Reads the events recorded since the last call into the players' screens.
void ScreensFollow(ScreenBook &book);
// Takes a picture of every connected human player's screen now.
void ScreensCapture(ScreenBook &book, const std::string &label);
// Whether a HUD text is still on the screen at level time NOW.
bool HudTextVisible(const ScreenHud &text, double now);
// The whole page.
std::string ScreensPage(const ScreenBook &book);
bool ScreensWrite(const ScreenBook &book, const std::string &path, std::string *error);

}  // namespace sim
