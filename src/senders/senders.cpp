#include "senders/senders.h"

#include <cmath>

#include "base/text.h"
#include "base/usermsgs.h"

const hudtextparms_t defaultHudTextParams = {
    0.0f,    0.0f,          // x, y
    0,                      // effect
    100,     100,  100, 0,  // r1 g1 b1 a1
    0,       0,    0,   0,  // r2 g2 b2 a2
    0.0f,    0.0f,          // fadeinTime, fadeoutTime
    9999.0f,                // holdTime: as long as the wire allows
    1.0f,                   // fxTime
    1,                      // channel
};

constexpr int HUD_EFFECT_WITH_FX_TIME = 2;
constexpr float HUD_POSITION_SCALE = 8192.0f;  // 1/8192 of the screen per unit
constexpr float HUD_TIME_SCALE = 256.0f;       // 1/256 s per unit

// Scaled, truncated toward zero and clamped, never wrapped.
static int WireValue(float value, float scale, int low, int high) {
    double scaled = std::trunc(static_cast<double>(value) * scale);
    if (std::isnan(scaled)) return 0;
    if (scaled < low) return low;
    if (scaled > high) return high;
    return static_cast<int>(scaled);
}

static int WirePosition(float value) { return WireValue(value, HUD_POSITION_SCALE, -32768, 32767); }
static int WireTime(float value) { return WireValue(value, HUD_TIME_SCALE, 0, 65535); }

// Only to a client: the engine stops the server on a message to one edict that is not one.
void SendHudText(edict_t *pEntity, const hudtextparms_t &params, const char *text) {
    if (!IsValidClient(pEntity) || !text || !text[0]) return;
    char wireText[HUD_TEXT_MAX + 1];
    StrCopy(wireText, text);

    g_engfuncs.pfnMessageBegin(MSG_ONE, SVC_TEMPENTITY, nullptr, pEntity);
    g_engfuncs.pfnWriteByte(TE_TEXTMESSAGE);
    g_engfuncs.pfnWriteByte(params.channel & 0xFF);
    g_engfuncs.pfnWriteShort(WirePosition(params.x));
    g_engfuncs.pfnWriteShort(WirePosition(params.y));
    g_engfuncs.pfnWriteByte(params.effect);
    const byte colours[] = {params.r1, params.g1, params.b1, params.a1, params.r2, params.g2, params.b2, params.a2};
    for (byte colour : colours) g_engfuncs.pfnWriteByte(colour);
    g_engfuncs.pfnWriteShort(WireTime(params.fadeinTime));
    g_engfuncs.pfnWriteShort(WireTime(params.fadeoutTime));
    g_engfuncs.pfnWriteShort(WireTime(params.holdTime));
    if (params.effect == HUD_EFFECT_WITH_FX_TIME) g_engfuncs.pfnWriteShort(WireTime(params.fxTime));
    g_engfuncs.pfnWriteString(wireText);
    g_engfuncs.pfnMessageEnd();
}

bool IsValidClient(const edict_t *pEntity) {
    if (!pEntity || pEntity->free) return false;
    int flags = pEntity->v.flags;
    return (flags & FL_KILLME) == 0 && (flags & FL_CLIENT) != 0;
}

// A message numbered 0 would be a broken message to every client: until the
// game has registered SayText, nothing is sent.
static int SayTextNumber() {
    if (userMsgIds.sayText == 0) LookUpUserMessages();
    return userMsgIds.sayText;
}

static void SendSayText(int senderIndex, const char *text) {
    int sayText = SayTextNumber();
    if (!text || sayText == 0) return;
    g_engfuncs.pfnMessageBegin(MSG_ALL, sayText, nullptr, nullptr);
    g_engfuncs.pfnWriteByte(senderIndex);
    g_engfuncs.pfnWriteString(text);
    g_engfuncs.pfnMessageEnd();
}

void SayTextFromPlayer(const char *text, edict_t *sender) {
    if (!IsValidClient(sender)) return;
    SendSayText(ENTINDEX(sender), text);
}

void SayTextFromServer(const char *text) { SendSayText(0, text); }
