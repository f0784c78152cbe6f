/*
 * Fills the eight UserMsgIds fields by name through Metamod, looping over a table that pairs each
 * message name with its field. FreshLoadUserMessages zeroes every field back to unknown.
 */
#include "base/usermsgs.h"

#include <cstring>

UserMsgIds userMsgIds;

// Name and slot of every number we look up, in lookup order.
struct UserMsgName {
    const char *name;
    // A pointer to member, so one loop can assign any field.
    int UserMsgIds::*id;
};

static const UserMsgName USER_MESSAGES[] = {
    {"TextMsg", &UserMsgIds::textMsg},       {"DeathMsg", &UserMsgIds::deathMsg},
    {"TeamScore", &UserMsgIds::teamScore},   {"SayText", &UserMsgIds::sayText},
    {"HudText", &UserMsgIds::hudText},       {"HudTextPro", &UserMsgIds::hudTextPro},
    {"StatusText", &UserMsgIds::statusText}, {"StatusValue", &UserMsgIds::statusValue},
};

void LookUpUserMessages() {
    for (const UserMsgName &message : USER_MESSAGES)
        userMsgIds.*message.id = gpMetaUtilFuncs->pfnGetUserMsgID(PLID, message.name, nullptr);
}

void FreshLoadUserMessages() { memset(&userMsgIds, 0, sizeof(userMsgIds)); }
