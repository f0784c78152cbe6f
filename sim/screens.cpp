/*
 * Rebuilds what each player's client would show from the recorded events, and turns chosen moments
 * into one HTML page. ScreensFollow reads E().events from book.followed on, clearing screens when
 * the level clock goes back or a client connects, closing a menu on a menuselect command, and
 * passing messages to FollowMessage, which sends HUD text, chat and menu pieces to their
 * receivers. ScreensCapture catches up first, then copies every connected human client's screen
 * into a ScreenShot, keeping only HUD text and menus still visible at the current level time.
 * ScreensPage renders all shots with escaped text, ScreensWrite saves the page, and the screenshot
 * verb captures and rewrites it each time.
 */
#include "sim/screens.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "sim/console.h"
#include "sim/scenario.h"
#include "sim/secrets.h"
#include "sim/server.h"

namespace sim {

// ---- following the events

static bool HumanClient(int index) {
    // The range check comes before indexing clients; clients flagged fake or proxy get no picture.
    if (index < 1 || index > E().globals.maxClients) return false;
    const ClientState &client = E().clients[index];
    return client.connected && !client.fake && !client.proxy;
}

// The clients a message reaches.
template <typename Fn> static void ForReceivers(const Event &e, Fn fn) {
    // A single-target message reaches e.player only when that index is in range. All and broadcast
    // reach every slot up to maxClients, empty ones included, so their screens are updated but
    // only captured for human clients. Any other destination reaches nobody.
    if (e.msgDest == MSG_ONE || e.msgDest == MSG_ONE_UNRELIABLE) {
        if (e.player >= 1 && e.player <= MAX_SIM_CLIENTS) fn(e.player);
        return;
    }
    if (e.msgDest == MSG_ALL || e.msgDest == MSG_BROADCAST)
        for (int i = 1; i <= E().globals.maxClients; i++) fn(i);
}

static void AddChat(PlayerScreen &screen, const std::string &raw, double at) {
    // After the push the oldest lines go, so at most SCREEN_CHAT_LINES remain: a sixth line pushes
    // out the first.
    screen.chat.push_back({DisplayText(raw), at});
    while (screen.chat.size() > SCREEN_CHAT_LINES) screen.chat.pop_front();
}

static void FollowMessage(ScreenBook &book, const Event &e) {
    HudTextMessage hud;
    if (DecodeHudText(e, &hud)) {
        // A decoded HUD text replaces whatever that channel held, with its own arrival time, so
        // each channel shows one text at a time.
        ForReceivers(e, [&](int i) { book.screens[i].hud[hud.channel] = ScreenHud{hud, e.time}; });
        return;
    }
    // A missing item reads as 0, so a short ShowMenu without its more-to-come byte counts as the
    // final piece.
    auto number = [&](size_t i) { return i < e.items.size() ? e.items[i].number : 0; };
    if (MessageNamed(e, "SayText")) {
        ForReceivers(e, [&](int i) { AddChat(book.screens[i], FirstString(e), e.time); });
    } else if (MessageNamed(e, "TextMsg") && number(0) == HUD_PRINTTALK) {
        ForReceivers(e, [&](int i) { AddChat(book.screens[i], FirstString(e), e.time); });
    } else if (MessageNamed(e, "ShowMenu")) {
        // short keys, char seconds, byte more-to-come, string piece
        ForReceivers(e, [&](int i) {
            PlayerScreen &screen = book.screens[i];
            // Pieces add up across messages while item 2 (more to come) is nonzero; only the last
            // piece publishes the text, keys and timeout.
            screen.menuPieces += FirstString(e);
            if (number(2)) return;
            screen.menuText = screen.menuPieces;
            screen.menuPieces.clear();
            screen.menuKeys = number(0);
            screen.menuSeconds = number(1);
            screen.menuAt = e.time;
            // A menu with no text or no keys counts as closed.
            screen.menuOpen = !screen.menuText.empty() && screen.menuKeys != 0;
        });
    }
}

void ScreensFollow(ScreenBook &book) {
    const std::vector<Event> &events = E().events;
    // A position past the end means the event list was replaced, so reading starts again at event
    // 0.
    if (book.followed > events.size()) book.followed = 0;  // a fresh server
    for (; book.followed < events.size(); book.followed++) {
        const Event &e = events[book.followed];
        // The level clock only goes back at a new level: every client starts it with a clean screen.
        if (e.time < book.lastTime)
            for (PlayerScreen &screen : book.screens) screen = PlayerScreen{};
        book.lastTime = e.time;
        // lastTime is updated before this skip, so events for out-of-range players still count for
        // the level-clock check.
        if (e.player < 0 || e.player > MAX_SIM_CLIENTS) continue;
        if (e.kind == EventKind::GameSaw && e.text.compare(0, 14, "ClientConnect ") == 0) {
            // A ClientConnect seen by the game starts that player's screen from scratch.
            book.screens[e.player] = PlayerScreen{};
        } else if (e.kind == EventKind::ClientAction && e.value == ConsoleAction::Forward &&
                   e.text.compare(0, 10, "menuselect") == 0) {
            book.screens[e.player].menuOpen = false;  // a key answers the menu
        } else if (e.kind == EventKind::Message) {
            FollowMessage(book, e);
        }
    }
}

bool HudTextVisible(const ScreenHud &text, double now) {
    const HudTextMessage &hud = text.hud;
    // With effect 2 the text is written out one character per fade-in time.
    double fadeIn = hud.effect == 2 ? hud.fadeIn * static_cast<double>(hud.text.size()) : hud.fadeIn;
    return now >= text.shownAt && now < text.shownAt + fadeIn + hud.hold + hud.fadeOut;
}

static bool MenuVisible(const PlayerScreen &screen, double now) {
    if (!screen.menuOpen) return false;
    // A timeout of zero or less keeps the menu until it is answered; otherwise menuAt 10 with 5
    // seconds is visible only before 15.
    return screen.menuSeconds <= 0 || now < screen.menuAt + screen.menuSeconds;
}

void ScreensCapture(ScreenBook &book, const std::string &label) {
    // Catching up first makes the picture include every event recorded up to now.
    ScreensFollow(book);
    ScreenShot shot;
    shot.label = label;
    shot.time = E().globals.time;
    shot.frame = E().frameNumber;
    shot.map = SV().mapName;
    // Indexed by playerclass from 1 to 11; any other value shows "no class".
    static const char *const classNames[] = {"no class", "scout", "sniper", "soldier",  "demoman", "medic",
                                             "hwguy",    "pyro",  "spy",    "engineer", "random",  "civilian"};
    for (int i = 1; i <= E().globals.maxClients; i++) {
        if (!HumanClient(i)) continue;
        const entvars_t &v = EdictOf(i)->v;
        ScreenPlayer player;
        player.index = i;
        player.label = ClientLabel(i);
        player.team = v.team > 0 ? GameTeamName(v.team) : "no team";
        player.playerClass = v.playerclass >= 1 && v.playerclass <= 11 ? classNames[v.playerclass] : "no class";
        // A copy, so the pruning below leaves the book's own screen untouched; expired texts stay
        // there until replaced or reset.
        player.screen = book.screens[i];
        // Only what is on the screen now goes into the picture.
        for (auto it = player.screen.hud.begin(); it != player.screen.hud.end();)
            it = HudTextVisible(it->second, shot.time) ? std::next(it) : player.screen.hud.erase(it);
        player.screen.menuOpen = MenuVisible(player.screen, shot.time);
        shot.players.push_back(std::move(player));
    }
    book.shots.push_back(std::move(shot));
}

// ---- the page

// Text for HTML: markup characters escaped, control bytes dropped, bytes
// above 127 as the Latin-1 characters the game's font draws; secrets masked.
static std::string Html(const std::string &raw) {
    // Secrets are masked before escaping, so masking sees the raw text.
    std::string text = MaskSecrets(raw), out;
    for (unsigned char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default:
                if (c >= 128) {
                    char entity[16];
                    // Example: byte 0xE9 becomes "&#xe9;", which HTML reads as code point U+00E9,
                    // the same character as Latin-1 0xE9.
                    snprintf(entity, sizeof(entity), "&#x%02x;", c);
                    out += entity;
                } else if (c >= 32 && c != 127) {
                    out += static_cast<char>(c);
                }
        }
    }
    return out;
}

static std::string Number(double value, int decimals) {
    char text[48];
    snprintf(text, sizeof(text), "%.*f", decimals, value);
    return text;
}

static std::vector<std::string> Lines(const std::string &text) {
    // Starts with one line, so an empty text still gives one empty line. Example: "a\r\nb\n\n"
    // gives {"a", "b"}: carriage returns dropped and trailing empty lines trimmed.
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '\n')
            lines.emplace_back();
        else if (c != '\r')
            lines.back() += c;
    }
    while (lines.size() > 1 && lines.back().empty()) lines.pop_back();
    return lines;
}

// Where the client draws a HUD text: x and y from 0 to 1 put the block's left
// and top edge at that share of the screen; -1 centres (each line across, the
// block down); other negative values put the right or bottom edge at 1 + x
// (1 + y) of the screen.
static std::string PositionStyle(float x, float y) {
    std::string style;
    // Example: x = -0.1 gives "right:10.0000%;text-align:right;", and x = 0.25 gives
    // "left:25.0000%;".
    if (x == -1.0f)
        style += "left:0;width:100%;text-align:center;";
    else if (x < 0.0f)
        style += "right:" + Number(-x * 100.0, 4) + "%;text-align:right;";
    else
        style += "left:" + Number(x * 100.0, 4) + "%;";
    // y = -1 puts the block's middle at half height; y = -0.2 puts its bottom edge 20% up from the
    // screen's bottom.
    if (y == -1.0f)
        style += "top:50%;transform:translateY(-50%);";
    else if (y < 0.0f)
        style += "bottom:" + Number(-y * 100.0, 4) + "%;";
    else
        style += "top:" + Number(y * 100.0, 4) + "%;";
    return style;
}

static std::string Rgb(int r, int g, int b) {
    return "rgb(" + std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b) + ")";
}

static const char PAGE_STYLE[] = R"(
body { background: #15171a; color: #d8d8d8; font: 14px/1.4 "DejaVu Sans", Verdana, sans-serif; margin: 16px; }
h1 { font-size: 20px; margin: 0 0 4px; }
h2 { font-size: 16px; margin: 24px 0 8px; border-bottom: 1px solid #444; }
h2 .when { font-weight: normal; color: #999; font-size: 13px; margin-left: 8px; }
nav a { color: #8cf; margin-right: 12px; }
.players { display: flex; flex-wrap: wrap; gap: 20px; }
.player { margin: 0; width: 640px; }
.player figcaption { margin-bottom: 4px; }
.screen { position: relative; width: 640px; height: 480px; overflow: hidden; border: 1px solid #555;
          background: linear-gradient(#46576a 0%, #2a3038 48%, #34302a 52%, #201e1b 100%); }
.hud { position: absolute; white-space: pre; font: bold 13px/16px "DejaVu Sans", Verdana, sans-serif;
       text-shadow: 0 0 2px #000; }
.hud .line { min-height: 16px; }
.chat { position: absolute; left: 1%; bottom: 12%; width: 80%; font: 12px/15px "DejaVu Sans", Verdana, sans-serif;
        color: #ffb000; text-shadow: 0 0 2px #000; white-space: pre-wrap; }
.menu { position: absolute; left: 1%; top: 30%; font: 12px/15px "DejaVu Sans", Verdana, sans-serif; color: #fff;
        background: rgba(0, 0, 0, 0.35); padding: 2px 4px; white-space: pre; }
.menu .line { min-height: 15px; }
.legend { border-collapse: collapse; margin-top: 4px; font-size: 12px; width: 640px; }
.legend td, .legend th { border: 1px solid #3a3a3a; padding: 1px 4px; text-align: left; vertical-align: top; }
.swatch { display: inline-block; width: 10px; height: 10px; border: 1px solid #888; margin-right: 4px; }
.empty { color: #777; }
)";

static void PagePlayer(std::string &page, const ScreenShot &shot, const ScreenPlayer &player) {
    const PlayerScreen &screen = player.screen;
    // Each figure holds the screen box (HUD blocks, then chat, then menu, stacked in that order)
    // and a legend table below it.
    page += "<figure class=\"player\" data-player=\"" + Html(player.label) + "\">\n<figcaption><b>" +
            Html(player.label) + "</b> &mdash; " + Html(player.team) + ", " + Html(player.playerClass) +
            "</figcaption>\n<div class=\"screen\">\n";
    // The std::map orders channels by number, so blocks and legend rows come out in the same
    // order.
    for (const auto &[channel, text] : screen.hud) {
        const HudTextMessage &hud = text.hud;
        page += "<div class=\"hud\" data-channel=\"" + std::to_string(channel) + "\" data-x=\"" + Number(hud.x, 4) +
                "\" data-y=\"" + Number(hud.y, 4) + "\" data-rgb=\"" + std::to_string(hud.r1) + "," +
                std::to_string(hud.g1) + "," + std::to_string(hud.b1) + "\" data-effect=\"" +
                std::to_string(hud.effect) + "\" title=\"channel " + std::to_string(channel) + "\" style=\"" +
                PositionStyle(hud.x, hud.y) + "color:" + Rgb(hud.r1, hud.g1, hud.b1) + "\">";
        for (const std::string &line : Lines(hud.text)) page += "<div class=\"line\">" + Html(line) + "</div>";
        page += "</div>\n";
    }
    if (!screen.chat.empty()) {
        page += "<div class=\"chat\">";
        for (const ScreenChat &chat : screen.chat) page += "<div class=\"chatline\">" + Html(chat.text) + "</div>";
        page += "</div>\n";
    }
    // menuOpen here is the value ScreensCapture set from MenuVisible at the shot's time, not the
    // raw state.
    if (screen.menuOpen) {
        page += "<div class=\"menu\" data-keys=\"" + std::to_string(screen.menuKeys) + "\">";
        for (const std::string &line : Lines(screen.menuText)) page += "<div class=\"line\">" + Html(line) + "</div>";
        page += "</div>\n";
    }
    page += "</div>\n";
    // The facts behind the picture, one row per HUD channel.
    page +=
        "<table class=\"legend\"><tr><th>channel</th><th>x, y</th><th>colour</th><th>effect</th>"
        "<th>on screen for</th><th>first line</th></tr>\n";
    if (screen.hud.empty()) page += "<tr><td colspan=\"6\" class=\"empty\">no HUD text on the screen</td></tr>\n";
    for (const auto &[channel, text] : screen.hud) {
        const HudTextMessage &hud = text.hud;
        double fadeIn = hud.effect == 2 ? hud.fadeIn * static_cast<double>(hud.text.size()) : hud.fadeIn;
        // Same end time as HudTextVisible; texts kept by ScreensCapture have not ended at
        // shot.time, so this is normally positive, e.g. shownAt 8, total 5, shot at 11.8 gives
        // "1.2 s more".
        double left = text.shownAt + fadeIn + hud.hold + hud.fadeOut - shot.time;
        page += "<tr><td>" + std::to_string(channel) + "</td><td>" + Number(hud.x, 3) + ", " + Number(hud.y, 3) +
                "</td><td><span class=\"swatch\" style=\"background:" + Rgb(hud.r1, hud.g1, hud.b1) + "\"></span>" +
                std::to_string(hud.r1) + " " + std::to_string(hud.g1) + " " + std::to_string(hud.b1) + "</td><td>" +
                std::to_string(hud.effect) + "</td><td>" + Number(left, 1) + " s more</td><td>" +
                (hud.text.find_first_not_of(" \n") == std::string::npos ? std::string("(blank)")
                                                                        : Html(Lines(hud.text).front())) +
                "</td></tr>\n";
    }
    page += "</table>\n</figure>\n";
}

std::string ScreensPage(const ScreenBook &book) {
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<title>corvid-sim: the players' screens</title>\n<style>";
    page += PAGE_STYLE;
    page += "</style>\n</head>\n<body>\n<h1>The players' screens</h1>\n";
    page +=
        "<p>Each frame is a player's 4:3 screen: HUD texts where their messages put them, in their colours "
        "(hover for the channel), his last chat lines and an open menu.</p>\n<nav>";
    // Links are numbered from 1 and point at the section ids shot-1, shot-2, and so on, built in
    // the loop below.
    for (size_t i = 0; i < book.shots.size(); i++)
        page += "<a href=\"#shot-" + std::to_string(i + 1) + "\">" + std::to_string(i + 1) + ". " +
                Html(book.shots[i].label) + "</a>";
    page += "</nav>\n";
    for (size_t i = 0; i < book.shots.size(); i++) {
        const ScreenShot &shot = book.shots[i];
        page += "<section class=\"moment\" id=\"shot-" + std::to_string(i + 1) + "\" data-label=\"" + Html(shot.label) +
                "\">\n<h2>" + std::to_string(i + 1) + ". " + Html(shot.label) +
                "<span class=\"when\">t = " + Number(shot.time, 3) + " s, frame " + std::to_string(shot.frame) +
                (shot.map.empty() ? std::string() : ", level " + Html(shot.map)) + "</span></h2>\n";
        // A shot with no connected human players still gets its section, with a note.
        if (shot.players.empty()) page += "<p class=\"empty\">no player is connected</p>\n";
        page += "<div class=\"players\">\n";
        for (const ScreenPlayer &player : shot.players) PagePlayer(page, shot, player);
        page += "</div>\n</section>\n";
    }
    page += "</body>\n</html>\n";
    return page;
}

bool ScreensWrite(const ScreenBook &book, const std::string &path, std::string *error) {
    // trunc replaces any earlier page; the single check after writing catches a failed open as
    // well as a failed write.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out << ScreensPage(book);
    if (!out) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    return true;
}

// ---- the scenario verb

static void VerbScreenshot(ScenarioCall &call) {
    std::string label =
        call.Count() ? call.Joined(0) : "screenshot " + std::to_string(call.run.screens.shots.size() + 1);
    ScreensCapture(call.run.screens, label);
    // The page is rewritten at every picture, so a browser shows the latest on reload.
    std::string error;
    // With no --screens path the picture is only kept in the book; a failed write fails the step
    // with the error text.
    if (!call.run.options.screensPath.empty() && !ScreensWrite(call.run.screens, call.run.options.screensPath, &error))
        call.Fail(error);
}

// Ends with a null row, as the verb table lists require; echo and needsServer are set, so the line
// is shown and the server is booted before the capture.
extern const ScenarioVerb SCREEN_VERBS[] = {
    {"screenshot", 0, -1, "screenshot [LABEL] (every player's screen now, for the --screens page)", VerbScreenshot,
     true, true},
    {nullptr, 0, 0, nullptr, nullptr, false, false},
};

}  // namespace sim
