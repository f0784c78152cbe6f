// Engine pre-hooks: the five user-message writers, read while the game library
// writes a message. They never change or suppress the message.
#include "wiring/hooks.h"
#include "tracking/messages.h"

CORVID_ENTRY static void MessageBegin(int msg_dest, int msg_type, const float *pOrigin, edict_t *ed) {
    TrackMessageBegin(msg_dest, msg_type, pOrigin, ed);
    SetMetaResult(MRES_IGNORED);
}

CORVID_ENTRY static void MessageEnd() {
    TrackMessageEnd();
    SetMetaResult(MRES_IGNORED);
}

CORVID_ENTRY static void WriteByte(int iValue) {
    TrackWriteByte(iValue);
    SetMetaResult(MRES_IGNORED);
}

CORVID_ENTRY static void WriteShort(int iValue) {
    TrackWriteShort(iValue);
    SetMetaResult(MRES_IGNORED);
}

CORVID_ENTRY static void WriteString(const char *sz) {
    TrackWriteString(sz);
    SetMetaResult(MRES_IGNORED);
}
const enginefuncs_t EngineHookTable = {
    .pfnMessageBegin = MessageBegin,
    .pfnMessageEnd = MessageEnd,
    .pfnWriteByte = WriteByte,
    .pfnWriteShort = WriteShort,
    .pfnWriteString = WriteString,
};
