#include "tracking/messages.h"

#include <cstring>

#include "base/config.h"
#include "base/text.h"
#include "players/playertable.h"
#include "tracking/objectives.h"
#include "tracking/teamscores.h"

MessageCapture messageCapture;

static const float NO_ORIGIN[3] = {0.0f, 0.0f, 0.0f};

// An unknown number (0) never matches.
static bool CapturedIs(int id) { return id != 0 && messageCapture.type == id; }

void TrackMessageBegin(int msg_dest, int msg_type, const float *pOrigin, edict_t *ed) {
    MessageCapture &capture = messageCapture;
    capture.destination = msg_dest;
    capture.type = msg_type;
    capture.messageOpen = true;
    capture.messageEdict = ed;
    capture.hasOrigin = pOrigin != nullptr;
    for (int axis = 0; axis < 3; axis++) capture.origin[axis] = pOrigin ? pOrigin[axis] : 0.0f;
    if (userMsgIds.textMsg == 0) LookUpUserMessages();
    if (msg_dest == MSG_ALL && CapturedIs(userMsgIds.deathMsg)) capture.killerSeen = false;
    if (msg_dest == MSG_ONE && ed) {
        capture.receiver = ed;
        capture.receiverTeam = ed->v.team;
        capture.enemyTeam = capture.receiverTeam == TEAM_BLUE ? TEAM_RED : TEAM_BLUE;
    }
}

static edict_t *ExistingEntity(int index) { return index < 0 ? nullptr : INDEXENT(index); }

// Second and later bytes of a death notice: the victim.
static void OnVictim(int killer, int victim) {
    PlayerRecord *killerRecord = RecordForIndex(killer);
    if (victim == killer) {
        if (killerRecord) killerRecord->pendingSuicide = true;
        return;
    }
    edict_t *victimEdict = ExistingEntity(victim);
    if (!victimEdict || strcmp(STRING(victimEdict->v.classname), "player") != 0) return;  // a building or object
    PlayerRecord *victimRecord = RecordForIndex(victim);
    // A killer with no entity cannot be placed on a team: nobody is credited.
    edict_t *killerEdict = ExistingEntity(killer);
    if (killerEdict && killerEdict->v.team != victimEdict->v.team) {
        if (victimRecord) victimRecord->lastKiller = killer;
        if (killerRecord) {
            killerRecord->lastVictim = victim;
            killerRecord->pendingKill = true;
        }
    }
    if (victimRecord) victimRecord->pendingDeath = true;
}

void TrackWriteByte(int iValue) {
    MessageCapture &capture = messageCapture;
    if (!CapturedIs(userMsgIds.deathMsg)) return;
    if (!capture.killerSeen) {
        capture.killer = iValue;
        capture.killerSeen = true;
        return;
    }
    capture.victim = iValue;
    OnVictim(capture.killer, capture.victim);
}

void TrackWriteShort(int iValue) {
    if (messageCapture.destination == MSG_ALL && CapturedIs(userMsgIds.teamScore) && !messageCapture.scoreTaken)
        OnTeamScore(iValue);
}

static void OnStringToOne(const char *text) {
    const MessageCapture &capture = messageCapture;
    if (CapturedIs(userMsgIds.hudText) || CapturedIs(userMsgIds.hudTextPro))
        ApplyHudTextRules(text, capture.receiver, capture.receiverTeam, capture.enemyTeam);
    else if (CapturedIs(userMsgIds.textMsg))
        ApplyTextMsgRules(text, capture.receiver, capture.receiverTeam, capture.enemyTeam);
}

static void OnStringToAll(const char *text) {
    MessageCapture &capture = messageCapture;
    if (CapturedIs(userMsgIds.deathMsg)) {
        StrCopy(capture.weapon, text);
        if (strcmp(capture.weapon, "sentrygun") == 0 && capture.victim == -1) {
            PlayerRecord *killerRecord = RecordForIndex(capture.killer);
            if (killerRecord) killerRecord->pendingSentryKill = true;
        }
    } else if (CapturedIs(userMsgIds.teamScore)) {
        capture.scoreTaken = false;
        StrCopy(capture.scoreTeamName, text);
    } else {
        ApplyGameWideRules(text);
    }
}

void TrackWriteString(const char *sz) {
    const char *text = sz ? sz : "";
    StrCopy(messageCapture.scoreTeamName, "nil");
    StrCopy(messageCapture.lastText, text);
    if (messageCapture.destination == MSG_ONE)
        OnStringToOne(text);
    else if (messageCapture.destination == MSG_ALL)
        OnStringToAll(text);
}

static bool ToOneClient(int destination) { return destination == MSG_ONE || destination == MSG_ONE_UNRELIABLE; }

// Clients that draw only plain HudText get every HudTextPro text a second
// time, sent to exactly the receivers of the HudTextPro: its destination, its
// own edict and origin. The engine stops the server on a broadcast naming an
// entity and on a message to one client naming none, so the receiver is never
// taken from an earlier message. The calls go straight to the engine: through
// our own hooks the repeat would see HudTextPro again and never end.
void TrackMessageEnd() {
    MessageCapture &capture = messageCapture;
    bool ended = capture.messageOpen;  // an end without a begin ends nothing we could repeat
    capture.messageOpen = false;
    if (!ended || CvarFloat(Cvar::FixHudMsgs) != 1.0f || !CapturedIs(userMsgIds.hudTextPro)) return;
    if (userMsgIds.hudText == 0) return;
    edict_t *receiver = ToOneClient(capture.destination) ? capture.messageEdict : nullptr;
    if (ToOneClient(capture.destination) && !receiver) return;  // nobody to repeat it to
    g_engfuncs.pfnMessageEnd();
    g_engfuncs.pfnMessageBegin(capture.destination, userMsgIds.hudText, capture.hasOrigin ? capture.origin : NO_ORIGIN,
                               receiver);
    g_engfuncs.pfnWriteString(capture.lastText);
}

void FreshLoadMessages() { memset(&messageCapture, 0, sizeof(messageCapture)); }
