/*
 * Builds the game's user messages and sends them through SendUserMessage, either to one client
 * index or to everyone with index 0. The Send* functions pack each message's items in order. The
 * Play* functions combine them into map events, looping over slots 1..maxClients and skipping
 * those Connected rejects. The v.team values on the edicts decide who gets which text, so
 * SetPlayerTeam must have set them before a team-dependent event is played.
 */
#include "sim/tfc_events.h"

#include "sim/engine.h"
#include "sim/game.h"

namespace sim {

// Indexed by team number, so slot 0 is a placeholder and PlayCapture only reads slots 1 to 4.
static const char *const SCORE_TEAM_NAMES[] = {"", "Blue", "Red", "Yellow", "Green"};

void SetPlayerTeam(int index, int team) {
    edict_t *ed = EdictOf(index);
    if (ed) ed->v.team = team;
}

// Slot 0 and indexes past MAX_SIM_CLIENTS count as not connected, so callers may pass any int.
static bool Connected(int index) { return index >= 1 && index <= MAX_SIM_CLIENTS && E().clients[index].connected; }

void SendDeathNotice(int killer, int victim, const std::string &weapon) {
    SendUserMessage("DeathMsg", 0, {ByteItem(killer), ByteItem(victim), StringItem(weapon)});
}

void SendTeamScore(const std::string &teamName, int score, int deaths) {
    SendUserMessage("TeamScore", 0, {StringItem(teamName), ShortItem(score), ShortItem(deaths)});
}

void SendHudTextTo(int index, const std::string &text) { SendUserMessage("HudText", index, {StringItem(text)}); }

// HudTextPro adds a byte after the text (0: not a hint).
void SendHudTextProTo(int index, const std::string &text) {
    SendUserMessage("HudTextPro", index, {StringItem(text), ByteItem(0)});
}

void SendTextMsg(int index, int dest, const std::vector<std::string> &texts) {
    // The destination byte goes first, then every string in order; an empty list sends the
    // destination alone.
    std::vector<MessageItem> items{ByteItem(dest)};
    for (const std::string &text : texts) items.push_back(StringItem(text));
    SendUserMessage("TextMsg", index, items);
}

void SendTextMsgTo(int index, const std::string &text) { SendTextMsg(index, HUD_PRINTCENTER, {text}); }

void SendHudTextToAll(const std::string &text) { SendHudTextTo(0, text); }

void SendTextMsgToAll(const std::string &text) { SendTextMsgTo(0, text); }

// Each connected client whose edict team equals team gets one call of send with its own index.
template <typename Send> static void ToTeam(int team, Send send) {
    for (int i = 1; i <= E().globals.maxClients; i++)
        if (Connected(i) && EdictOf(i)->v.team == team) send(i);
}

void SendHudTextToTeam(int team, const std::string &text) {
    ToTeam(team, [&](int i) { SendHudTextTo(i, text); });
}

void SendTextMsgToTeam(int team, const std::string &text) {
    ToTeam(team, [&](int i) { SendTextMsgTo(i, text); });
}

void PlayFlagTake(int takerIndex) { SendHudTextTo(takerIndex, "#2fort_you_take_enemy_flag"); }

void PlayFlagDrop(int carrierIndex) {
    int carrierTeam = EdictOf(carrierIndex)->v.team;
    // A team 1 carrier held the other team's flag, so everyone else gets the red-flag notice; any
    // other team gets the blue one.
    const char *notice = carrierTeam == 1 ? "#2fort_lost_red_flag" : "#2fort_lost_blue_flag";
    SendHudTextTo(carrierIndex, "#2fort_lost_enemy_flag");
    for (int i = 1; i <= E().globals.maxClients; i++)
        if (Connected(i) && i != carrierIndex) SendTextMsgTo(i, notice);
}

void PlayFlagReturn(int flagTeam) {
    for (int i = 1; i <= E().globals.maxClients; i++) {
        if (!Connected(i)) continue;
        bool own = EdictOf(i)->v.team == flagTeam;
        SendHudTextTo(i, own ? "#2fort_your_flag_returned" : "#2fort_enemy_flag_returned");
    }
}

void PlayCapture(int capperIndex, int newTeamScore) {
    int team = EdictOf(capperIndex)->v.team;
    SendHudTextTo(capperIndex, "#2fort_you_capped_flag");
    // Teams outside 1..4 get no TeamScore, which keeps the array read in range.
    if (team >= 1 && team <= 4) SendTeamScore(SCORE_TEAM_NAMES[team], newTeamScore);
}

void PlayMatchResult() { SendTextMsgToAll("#Match_results"); }

void PlayPrematchEnding() { SendTextMsgToAll("#Game_thirtysecleft"); }

void PlayCapturePointChange(int point, int team) {
    // Example: point 3 taken by team 1 gives "#cz_bcap3"; team 2, or any other value, gives
    // "#cz_rcap3".
    std::string key = std::string(team == 1 ? "#cz_bcap" : "#cz_rcap") + std::to_string(point);
    for (int i = 1; i <= E().globals.maxClients; i++)
        if (Connected(i)) SendTextMsgTo(i, key);
}

void PlaySentryDestroyed(int ownerIndex, int killerIndex) {
    SendDeathNotice(killerIndex, -1, "sentrygun");
    // The death notice always goes out; only the owner's text depends on him still being
    // connected.
    if (Connected(ownerIndex)) SendTextMsgTo(ownerIndex, "#Sentry_destroyed");
}

void PlayHuntedRound(int huntedScore, int assassinsScore) {
    SendTeamScore("#Hunted_team1", huntedScore);
    SendTeamScore("#Hunted_team3", assassinsScore);
}

}  // namespace sim
