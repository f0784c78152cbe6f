/*
 * Turns the engine's recorded events into a readable transcript or into JSON lines, printing only
 * events added since the previous call. EventLine and MessageLine translate each event into a Line
 * holding a kind, a who, display text and pre-encoded JSON fields. They return false for events
 * the current options hide. WriteLine then either emits JSON at once or holds the text line. Held
 * lines let identical text for several players in one frame merge, and a time header is printed
 * only when frame or time changes. Each written line passes through MaskSecrets first.
 */
#include "sim/transcript.h"

#include <cstring>
#include <sstream>
#include <vector>

#include "sim/console.h"
#include "sim/secrets.h"
#include "sim/server.h"

namespace sim {

// Fills hud from a text-message temp entity and returns true only when every item it reads is
// present.
bool DecodeHudText(const Event &event, HudTextMessage *hud) {
    // Only an unnamed SVC_TEMPENTITY message can be a HUD text; any named user message is rejected
    // here.
    if (event.kind != EventKind::Message || event.msgType != SVC_TEMPENTITY || event.msgName.size()) return false;
    const std::vector<MessageItem> &items = event.items;
    if (items.empty() || items[0].number != TE_TEXTMESSAGE) return false;
    // byte 29, byte channel, short x, short y, byte effect, 8 colour bytes,
    // shorts fade-in, fade-out, hold, [fx time with effect 2], string.
    size_t need = 16;
    // Sixteen items cover the fixed part: type byte, channel, x, y, effect, eight colour bytes and
    // three timings. The optional fx time and the text need more and are checked below.
    if (items.size() < need) return false;
    hud->channel = items[1].number;
    // Positions use 8192 per unit, so 4096 becomes 0.5 and -8192 becomes -1.0.
    hud->x = items[2].number / 8192.0f;
    hud->y = items[3].number / 8192.0f;
    hud->effect = items[4].number;
    int *colours[] = {&hud->r1, &hud->g1, &hud->b1, &hud->a1, &hud->r2, &hud->g2, &hud->b2, &hud->a2};
    for (int i = 0; i < 8; i++) *colours[i] = items[5 + i].number;
    // Timings are unsigned with 256 per second: 512 gives 2.0 s, while a negative item such as -1
    // reads as 65535 / 256, about 256 s.
    auto seconds = [](int value) { return static_cast<unsigned short>(value) / 256.0f; };
    hud->fadeIn = seconds(items[13].number);
    hud->fadeOut = seconds(items[14].number);
    hud->hold = seconds(items[15].number);
    size_t next = 16;
    // Only effect 2 carries the extra fx time, which shifts the text to item 17.
    if (hud->effect == 2) {
        if (items.size() < 17) return false;
        hud->fxTime = seconds(items[16].number);
        next = 17;
    }
    // After any false return hud may already be partly filled, so callers use it only after true.
    if (items.size() <= next || items[next].kind != MessageItem::String) return false;
    hud->text = items[next].text;
    return true;
}

bool MessageNamed(const Event &event, const char *name) {
    return event.kind == EventKind::Message && event.msgName == name;
}

// Returns an empty string when the event has no string item.
std::string FirstString(const Event &event) {
    for (const MessageItem &item : event.items)
        if (item.kind == MessageItem::String) return item.text;
    return std::string();
}

std::string DisplayText(const std::string &raw) {
    std::string text = raw;
    while (!text.empty() && static_cast<unsigned char>(text[0]) < 32 && text[0] != '\n') text.erase(0, 1);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

std::string Escape(const std::string &text) {
    std::string out;
    // Bytes are read unsigned, so values from 128 up pass through untouched rather than counting
    // as control codes.
    for (unsigned char c : text) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c < 32 || c == 127) {
            char hex[8];
            snprintf(hex, sizeof(hex), "\\x%02x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

static std::string JsonString(const std::string &text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 32) {
                    char hex[8];
                    snprintf(hex, sizeof(hex), "\\u%04x", c);
                    out += hex;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

// One line of the transcript before it is written: who, what, and the fields for JSON.
struct Line {
    std::string who;  // a player's name, "all" or "server"
    int player = 0;
    std::string kind;                                         // hud, chat, print, stuffed, console, menu, log, ...
    std::string text;                                         // what is shown
    std::vector<std::string> block;                           // further lines (multi-line HUD texts, menus)
    std::vector<std::pair<std::string, std::string>> fields;  // JSON extras, values already encoded
};

// Zero and negative indexes read as a broadcast.
static std::string Who(int player) { return player > 0 ? ClientLabel(player) : "all"; }

static std::string Quote(const std::string &text) { return "\"" + Escape(text) + "\""; }

// Three decimals unless given, so Fixed(0.5f) is "0.500".
static std::string Fixed(float value, int decimals = 3) {
    char text[32];
    snprintf(text, sizeof(text), "%.*f", decimals, value);
    return text;
}

static std::vector<std::string> SplitLines(const std::string &text) {
    std::vector<std::string> lines;
    std::string current;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    // A trailing newline adds no empty last line, but an empty text still gives one empty line:
    // "a\nb\n" gives two lines and "" gives one.
    if (!current.empty() || lines.empty()) lines.push_back(current);
    return lines;
}

static std::string EntityName(int index) {
    if (index == 0) return "the world";
    // Negative indexes and 255 both mean no player; an index past the connected clients prints as
    // "#" and the number.
    if (index < 0 || index == 255) return "(no player)";
    if (index <= E().globals.maxClients && E().clients[index].connected) return ClientLabel(index);
    return "#" + std::to_string(index);
}

// Indexed by the TextMsg destination byte; 0 has no name.
static const char *const TEXT_DESTINATIONS[] = {"", "notify", "console", "chat", "centre", "radio"};

// Messages: the plugin's own and the game's that players notice.
static bool MessageLine(Transcript &t, const Event &e, Line *line) {
    line->player = e.player;
    // Only one-player destinations name the player; any other destination shows "all" even when
    // e.player is set.
    line->who = e.msgDest == MSG_ONE || e.msgDest == MSG_ONE_UNRELIABLE ? Who(e.player) : "all";
    std::string source = e.fromPlugin ? "" : " (game)";
    line->fields.push_back({"from", JsonString(e.fromPlugin ? "plugin" : "game")});
    HudTextMessage hud;
    if (DecodeHudText(e, &hud)) {
        line->kind = "hud";
        char colour[64];
        snprintf(colour, sizeof(colour), "%d %d %d", hud.r1, hud.g1, hud.b1);
        line->text = "HUD channel " + std::to_string(hud.channel) + " at (" + Fixed(hud.x) + ", " + Fixed(hud.y) +
                     ") colour " + colour + (hud.effect ? ", effect " + std::to_string(hud.effect) : "") + ", hold " +
                     Fixed(hud.hold, 1) + " s" + source + ":";
        std::vector<std::string> lines = SplitLines(hud.text);
        // A single-line text stays on the header line in quotes; several lines go into the block,
        // each prefixed with "| ".
        if (lines.size() == 1)
            line->text += " " + Quote(hud.text);
        else
            for (const std::string &l : lines) line->block.push_back("| " + Escape(l));
        line->fields.push_back({"channel", std::to_string(hud.channel)});
        line->fields.push_back({"x", Fixed(hud.x, 4)});
        line->fields.push_back({"y", Fixed(hud.y, 4)});
        line->fields.push_back({"effect", std::to_string(hud.effect)});
        char rgba[96];
        snprintf(rgba, sizeof(rgba), "[%d,%d,%d,%d]", hud.r1, hud.g1, hud.b1, hud.a1);
        line->fields.push_back({"colour", rgba});
        snprintf(rgba, sizeof(rgba), "[%d,%d,%d,%d]", hud.r2, hud.g2, hud.b2, hud.a2);
        line->fields.push_back({"colour2", rgba});
        line->fields.push_back({"fadein", Fixed(hud.fadeIn, 3)});
        line->fields.push_back({"fadeout", Fixed(hud.fadeOut, 3)});
        line->fields.push_back({"hold", Fixed(hud.hold, 3)});
        if (hud.effect == 2) line->fields.push_back({"fxtime", Fixed(hud.fxTime, 3)});
        line->fields.push_back({"raw", JsonString(hud.text)});
        return true;
    }
    if (e.msgType == SVC_INTERMISSION && e.msgName.empty()) {
        line->kind = "intermission";
        line->text = "intermission (scoreboard, the level is over)" + source;
        return true;
    }
    const std::string &name = e.msgName;
    auto itemNumber = [&](size_t i) { return i < e.items.size() ? e.items[i].number : 0; };
    if (name == "SayText") {
        line->kind = "chat";
        int sender = itemNumber(0);
        std::string raw = FirstString(e);
        line->text = "chat" + source + ": " + Quote(DisplayText(raw));
        line->fields.push_back({"sender", std::to_string(sender)});
        line->fields.push_back({"raw", JsonString(raw)});
        return true;
    }
    if (name == "ShowMenu") {
        // short keys, char seconds, byte more-to-come, string piece
        int keys = itemNumber(0), seconds = itemNumber(1), more = itemNumber(2);
        // Menu pieces are joined per player in t.menus. While more is set nothing is written; the
        // final piece writes the whole menu and clears the buffer.
        t.menus[e.player] += FirstString(e);
        if (more) return false;
        std::string text = t.menus[e.player];
        t.menus.erase(e.player);
        line->kind = "menu";
        std::string keyList;
        for (int k = 0; k < 10; k++)
            if (keys & (1 << k)) keyList += (keyList.empty() ? "" : ",") + std::to_string(k == 9 ? 0 : k + 1);
        line->text =
            "menu for " + std::to_string(seconds) + " s, keys " + (keyList.empty() ? "none" : keyList) + source + ":";
        for (const std::string &l : SplitLines(text)) line->block.push_back("| " + Escape(l));
        line->fields.push_back({"keys", std::to_string(keys)});
        line->fields.push_back({"seconds", std::to_string(seconds)});
        line->fields.push_back({"raw", JsonString(text)});
        return true;
    }
    if (name == "TextMsg") {
        line->kind = "textmsg";
        int dest = itemNumber(0);
        std::string texts;
        for (const MessageItem &item : e.items)
            if (item.kind == MessageItem::String) texts += (texts.empty() ? "" : " ") + Quote(item.text);
        // Destinations outside 0..5 print as "?" instead of reading past the table.
        line->text = std::string("text message (") + (dest >= 0 && dest <= 5 ? TEXT_DESTINATIONS[dest] : "?") + ")" +
                     source + ": " + texts;
        line->fields.push_back({"dest", std::to_string(dest)});
        line->fields.push_back({"raw", JsonString(FirstString(e))});
        return true;
    }
    if (name == "HudText" || name == "HudTextPro") {
        line->kind = "hudtext";
        line->text = name + source + ": " + Quote(FirstString(e));
        line->fields.push_back({"message", JsonString(name)});
        line->fields.push_back({"raw", JsonString(FirstString(e))});
        return true;
    }
    if (name == "DeathMsg") {
        line->kind = "death";
        int killer = itemNumber(0);
        int victim = e.items.size() > 1 ? e.items[1].number : 0;
        std::string weapon = FirstString(e);
        // The self-kill test comes first, so killer 255 with victim 255 reads as a suicide, not a
        // destroyed object.
        if (killer == victim)
            line->text = "death notice" + source + ": " + EntityName(victim) + " killed himself with " + weapon;
        else if (victim == 255)
            line->text = "death notice" + source + ": " + EntityName(killer) + " destroyed a " + weapon;
        else
            line->text = "death notice" + source + ": " + EntityName(killer) + " killed " + EntityName(victim) +
                         " with " + weapon;
        line->fields.push_back({"killer", std::to_string(killer)});
        line->fields.push_back({"victim", std::to_string(victim)});
        line->fields.push_back({"weapon", JsonString(weapon)});
        return true;
    }
    if (name == "TeamScore") {
        line->kind = "teamscore";
        line->text = "team score" + source + ": " + FirstString(e) + " " + std::to_string(itemNumber(1));
        line->fields.push_back({"team", JsonString(FirstString(e))});
        line->fields.push_back({"score", std::to_string(itemNumber(1))});
        return true;
    }
    // Messages with no dedicated format are shown if the plugin sent them or verbose is on; game
    // messages are otherwise dropped.
    if (!e.fromPlugin && !t.verbose) return false;
    line->kind = "message";
    std::string items;
    for (const MessageItem &item : e.items) {
        if (!items.empty()) items += " ";
        items += item.kind == MessageItem::String ? Quote(item.text) : std::to_string(item.number);
    }
    // Unnamed messages are engine messages and are labelled by their type number.
    line->text = "message " + (name.empty() ? "engine " + std::to_string(e.msgType) : name) + source + ": " + items;
    line->fields.push_back({"message", JsonString(name)});
    return true;
}

// Ordered by ConsoleAction value, since EventLine indexes it with e.value.
static const char *const CONSOLE_ACTIONS[] = {
    "forwards to the server", "sets", "sets user info", "defines alias", "runs", "stops a runaway alias", "refuses"};
static const int CONSOLE_ACTION_KINDS = static_cast<int>(sizeof(CONSOLE_ACTIONS) / sizeof(CONSOLE_ACTIONS[0]));

static bool EventLine(Transcript &t, const Event &e, Line *line) {
    line->player = e.player;
    line->who = e.player > 0 ? Who(e.player) : "server";
    switch (e.kind) {
        case EventKind::Message: return MessageLine(t, e, line);
        case EventKind::StuffText:
            line->kind = "stuffed";
            line->text = "console gets " + Quote(e.text) + (e.msgName == "game" ? " (game)" : "");
            line->fields.push_back({"raw", JsonString(e.text)});
            return true;
        case EventKind::ClientAction: {
            // Plain typed lines appear only in verbose or JSON output.
            if (e.msgName == "typed" && !t.verbose && !t.json) return false;
            line->kind = "console";
            std::string subject = e.text, value;
            // The event text holds the subject and the value, split at the first tab; with no tab
            // the whole text is the subject and the value stays empty.
            size_t tab = e.text.find('\t');
            if (tab != std::string::npos) {
                subject = e.text.substr(0, tab);
                value = e.text.substr(tab + 1);
            }
            // Values outside the table fall back to the Local action, so both arrays are read in
            // range.
            int kind = e.value >= 0 && e.value < CONSOLE_ACTION_KINDS ? e.value : ConsoleAction::Local;
            line->text = std::string("  (console ") + CONSOLE_ACTIONS[kind] + ") " + Quote(subject);
            if (kind == ConsoleAction::SetCvar || kind == ConsoleAction::SetInfo) line->text += " = " + Quote(value);
            if (kind == ConsoleAction::DefineAlias) line->text += " as " + Quote(value);
            if (kind == ConsoleAction::Refused) {
                line->text += " and prints " + Quote(REFUSED_COMMAND_LINE);
                line->fields.push_back({"print", JsonString(REFUSED_COMMAND_LINE)});
            }
            static const char *const kinds[] = {"forward", "cvar", "setinfo", "alias", "local", "overflow", "refused"};
            // Keeps the JSON action names and the readable labels the same length, so kind indexes
            // both.
            static_assert(sizeof(kinds) / sizeof(kinds[0]) == sizeof(CONSOLE_ACTIONS) / sizeof(CONSOLE_ACTIONS[0]));
            line->fields.push_back({"action", JsonString(kinds[kind])});
            line->fields.push_back({"raw", JsonString(subject)});
            if (!value.empty()) line->fields.push_back({"value", JsonString(value)});
            return true;
        }
        case EventKind::ClientPrint:
            line->kind = "print";
            line->text = "console print: " + Quote(e.text);
            line->fields.push_back({"raw", JsonString(e.text)});
            return true;
        case EventKind::ServerLog:
            line->who = "server";
            line->kind = "log";
            line->text = "log: " + Escape(DisplayText(e.text));
            line->fields.push_back({"raw", JsonString(e.text)});
            return true;
        case EventKind::ServerPrint:
            line->who = "server";
            line->kind = "serverprint";
            line->text = "server console: " + Quote(e.text);
            line->fields.push_back({"raw", JsonString(e.text)});
            return true;
        case EventKind::ServerCommand:
            line->who = "server";
            line->kind = "servercmd";
            line->text = "server command: " + Quote(e.text);
            line->fields.push_back({"raw", JsonString(e.text)});
            return true;
        case EventKind::MetaLog:
        case EventKind::MetaError:
        case EventKind::MetaDeveloper:
        case EventKind::MetaConsole: {
            // Built once on first use and shared by later calls.
            static const std::map<EventKind, std::pair<const char *, const char *>> names = {
                {EventKind::MetaLog, {"metalog", "metamod log"}},
                {EventKind::MetaError, {"metaerror", "metamod error"}},
                {EventKind::MetaDeveloper, {"metadev", "metamod developer"}},
                {EventKind::MetaConsole, {"metaconsole", "metamod console"}},
            };
            line->who = "server";
            line->kind = names.at(e.kind).first;
            line->text = std::string(names.at(e.kind).second) + ": " + Escape(DisplayText(e.text));
            line->fields.push_back({"raw", JsonString(e.text)});
            return true;
        }
        case EventKind::CvarChanged:
            line->who = "server";
            line->kind = "cvar";
            line->text = "plugin sets cvar " + e.text;
            line->fields.push_back({"raw", JsonString(e.text)});
            return true;
        case EventKind::Precache:
            line->who = "server";
            line->kind = "precache";
            line->text = std::string("precache ") + (e.value ? "generic" : "model") + " " + Quote(e.text) +
                         (e.msgName == "missing" ? " (not in the game directory)" : "");
            line->fields.push_back({"raw", JsonString(e.text)});
            return true;
        case EventKind::ForceUnmodified:
            line->who = "server";
            line->kind = "consistency";
            line->text = "clients must have an unmodified " + Quote(e.text) +
                         (e.msgName == "missing" ? " (not in the game directory)" : "");
            line->fields.push_back({"raw", JsonString(e.text)});
            return true;
        case EventKind::UnexpectedCall:
            line->who = "server";
            line->kind = "unexpected";
            line->text = "!! unexpected call: " + e.text;
            line->fields.push_back({"raw", JsonString(e.text)});
            return true;
        case EventKind::FatalError:
            line->who = "server";
            line->kind = "fatal";
            line->text = "!! FATAL ERROR, the real server shuts down here: " + Escape(e.text);
            line->fields.push_back({"raw", JsonString(e.text)});
            return true;
        case EventKind::Alert:
            line->who = "server";
            line->kind = "alert";
            line->text = "alert: " + Escape(DisplayText(e.text));
            line->fields.push_back({"raw", JsonString(e.text)});
            return true;
        case EventKind::ServerNote:
            line->kind = "note";
            line->text = e.text;
            return true;
        case EventKind::Narration:
            line->who = "";
            line->kind = "scenario";
            line->text = e.text;
            return true;
        case EventKind::GameSaw:
            // Shown only in verbose output, like HookResult below.
            if (!t.verbose) return false;
            line->kind = "game";
            line->text = "game library: " + Quote(e.text);
            return true;
        case EventKind::HookResult:
            if (!t.verbose) return false;
            line->who = "server";
            line->kind = "hookresult";
            line->text = "hook " + e.text + " result " + std::to_string(e.value);
            return true;
    }
    // Event kinds the switch does not handle produce no line.
    return false;
}

static void FlushHeld(Transcript &t) {
    if (!t.held) return;
    t.held = false;
    // A header is printed only when the held line's frame or time differs from the last printed
    // header, so lines of the same moment share one header.
    if (t.heldFrame != t.lastFrame || t.heldTime != t.lastTime) {
        fprintf(t.out, "[t=%8.3f  frame %d]\n", t.heldTime, t.heldFrame);
        t.lastFrame = t.heldFrame;
        t.lastTime = t.heldTime;
    }
    // The who column is padded to ten characters, and block lines are indented past it.
    fprintf(t.out, "  %-10s %s\n", t.heldWho.c_str(), MaskSecrets(t.heldText).c_str());
    for (const std::string &extra : t.heldBlock) fprintf(t.out, "  %-10s   %s\n", "", MaskSecrets(extra).c_str());
}

static void WriteLine(Transcript &t, const Event &e, const Line &line) {
    // JSON output writes each line at once: nothing is merged and HUD lines are never hidden.
    if (t.json) {
        std::string json = "{\"frame\":" + std::to_string(e.frame) +
                           ",\"time\":" + Fixed(static_cast<float>(e.time), 3) + ",\"kind\":" + JsonString(line.kind) +
                           ",\"who\":" + JsonString(line.who) + ",\"player\":" + std::to_string(line.player) +
                           ",\"text\":" + JsonString(line.text);
        for (const auto &[key, value] : line.fields) json += ",\"" + key + "\":" + value;
        fprintf(t.out, "%s}\n", MaskSecrets(json).c_str());
        return;
    }
    // The same text to several players in a row (a chat line, a menu) is one line naming them all.
    if (t.held && line.player > 0 && t.heldFrame == e.frame && t.heldTime == e.time && t.heldKind == line.kind &&
        t.heldText == line.text && t.heldBlock == line.block) {
        t.heldWho += "," + line.who;
        return;
    }
    // Any line that does not merge ends the previous held line before this one is handled.
    FlushHeld(t);
    // Hidden HUD lines are only counted in t.hiddenHud.
    if (line.kind == "hud" && t.hideHud) {
        t.hiddenHud++;
        return;
    }
    if (line.kind == "scenario") {
        // The scenario's line comes under the header of the moment it acts in.
        if (e.frame != t.lastFrame || e.time != t.lastTime) {
            fprintf(t.out, "[t=%8.3f  frame %d]\n", e.time, e.frame);
            t.lastFrame = e.frame;
            t.lastTime = e.time;
        }
        // Scenario text is printed without a who column and is never held, so nothing merges into
        // it.
        fprintf(t.out, "%s\n", MaskSecrets(line.text).c_str());
        return;
    }
    // The line is kept back so the next one can merge into it; FlushHeld writes it out.
    t.held = true;
    t.heldFrame = e.frame;
    t.heldTime = e.time;
    t.heldWho = line.who;
    t.heldKind = line.player > 0 ? line.kind : "";  // lines about no player are never merged
    t.heldText = line.text;
    t.heldBlock = line.block;
}

void PrintNewEvents(Transcript &t) {
    const std::vector<Event> &events = E().events;
    // t.printed is a cursor into E().events, so each event is translated once across calls.
    for (; t.printed < events.size(); t.printed++) {
        const Event &e = events[t.printed];
        Line line;
        if (EventLine(t, e, &line)) WriteLine(t, e, line);
    }
    // The last held line is written before returning, so merging never spans two calls.
    FlushHeld(t);
    fflush(t.out);
}

}  // namespace sim
