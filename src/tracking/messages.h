// Reading the game's user messages while they are written: the five engine
// message hooks call these. Nothing here changes a message.
#pragma once
#include "base/plugin.h"
#include "base/usermsgs.h"

constexpr int CAPTURE_TEXT_SIZE = 256;

// The message currently being written.
struct MessageCapture {
    int destination;        // MSG_ONE, MSG_ALL, ...
    int type;               // message number
    bool messageOpen;       // begun and not yet ended: only such a message is repeated
    edict_t *messageEdict;  // this message's own edict, null when it named none: its repeat's receiver
    bool hasOrigin;         // this message was begun with an origin ...
    float origin[3];        // ... this one (PVS and PAS receivers depend on it)
    edict_t *receiver;      // last MSG_ONE receiver with an edict
    int receiverTeam;       // its pev->team
    int enemyTeam;          // 2 when receiverTeam is 1, else 1
    bool killerSeen;        // first DeathMsg byte read
    int killer;             // entity index from the DeathMsg
    int victim;             // entity index, -1 when a building went
    char weapon[CAPTURE_TEXT_SIZE];
    char scoreTeamName[CAPTURE_TEXT_SIZE];  // TeamScore name, "nil" after any other string
    bool scoreTaken;                        // one score of this TeamScore message applied
    char lastText[CAPTURE_TEXT_SIZE];       // last string written to any message
};

extern MessageCapture messageCapture;

void TrackMessageBegin(int msg_dest, int msg_type, const float *pOrigin, edict_t *ed);
void TrackWriteByte(int iValue);
void TrackWriteShort(int iValue);
void TrackWriteString(const char *sz);
void TrackMessageEnd();

// State as the freshly loaded library holds it (no capture open). For tests;
// not the level-change reset.
void FreshLoadMessages();
