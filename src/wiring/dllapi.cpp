// Game-library pre-hooks. Each hook applies the switch, calls the features in
// their fixed order and writes its meta result once, at the end.
#include <cstring>

#include "commands/commands.h"
#include "base/config.h"
#include "wiring/hooks.h"
#include "base/util.h"
#include "hud/statushud.h"
#include "locations/areas.h"
#include "matchflow/configfiles.h"
#include "matchflow/entities.h"
#include "matchflow/mapvote.h"
#include "matchflow/welcome.h"
#include "movement/movement.h"
#include "players/playertable.h"
#include "protection/consistency.h"
#include "protection/exploits.h"
#include "protection/locks.h"
#include "webstatus/webupdate.h"

CORVID_ENTRY static void GameInit() {
    RegisterConsoleVariablesAndCommands();
    SetMetaResult(MRES_IGNORED);
}

CORVID_ENTRY static int Spawn(edict_t *pent) {
    if (SwitchOn()) WorldSpawnStep(pent);
    SetMetaResult(MRES_IGNORED);
    return 0;
}

CORVID_ENTRY static void Think(edict_t *pent) {
    GrenadeThink(pent);
    SetMetaResult(MRES_IGNORED);
}

CORVID_ENTRY static void Touch(edict_t *pentTouched, edict_t *pentOther) {
    PipebombTouch(pentTouched, pentOther);
    SetMetaResult(MRES_IGNORED);
}

CORVID_ENTRY static void KeyValue(edict_t *pent, KeyValueData *pkvd) {
    ScanEntityKeyValue(pent, pkvd);
    SetMetaResult(MRES_IGNORED);
}

CORVID_ENTRY static qboolean ClientConnect(edict_t *pEntity, const char *pszName, const char * /*pszAddress*/,
                                           char * /*szRejectReason*/) {
    WelcomeOnConnect(pEntity, pszName);
    if (SwitchOn()) EnforceLocksOnConnect(pEntity);
    SetMetaResult(MRES_IGNORED);
    return 0;
}

CORVID_ENTRY static void ClientCommand(edict_t *pEntity) {
    bool taken = false;
    if (MapVoteOpen()) CastMenuBallot(pEntity);  // never takes the command
    // A command the lock check takes never reaches the dispatcher.
    if (SwitchOn()) taken = CheckClientCommand(pEntity) || DispatchClientCommand(pEntity);
    if (!taken) taken = TakeReturnedAlias(pEntity);  // our own alias names, sent back
    SetMetaResult(taken ? MRES_SUPERCEDE : MRES_IGNORED);
}

CORVID_ENTRY static void ClientUserInfoChanged(edict_t *pEntity, char *infobuffer) {
    if (SwitchOn()) CheckLockedUserInfo(pEntity, infobuffer);
    SetMetaResult(MRES_IGNORED);
}

CORVID_ENTRY static void ServerActivate(edict_t * /*pEdictList*/, int /*edictCount*/, int /*clientMax*/) {
    // First: the files may add checked files and set the variables read below.
    ExecConfigurationFiles();
    NoteMapStartForVariables();  // a variable the game had not registered yet may be there now
    WebUpdate_MapStarted();
    LoadAreasForMap();
    ResetMapVote();
    if (SwitchOn()) ApplyConsistencyChecks();
    NoteMapStartTimeLimit();
    SetMetaResult(MRES_IGNORED);
}

CORVID_ENTRY static void ServerDeactivate() {
    ResetProtectionTables();  // locks and checked files last one map
    SetMetaResult(MRES_IGNORED);
}

// Dead-time bookkeeping and the health floor, between the trigger step and the HUD.
static void PlayerLifeStep(edict_t *pEntity, PlayerRecord *record) {
    entvars_t *pev = VARS(pEntity);
    if (pev->deadflag == DEAD_RESPAWNABLE && record) record->lastDeadTime = gpGlobals->time;
    if (pev->deadflag == DEAD_NO && pev->health < 1.0f && FeatureOn(OPT_HEALTH_FLOOR)) pev->health = 1.0f;
}

CORVID_ENTRY static void PlayerPreThink(edict_t *pEntity) {
    if (SwitchOn()) {
        // Only humans (not bots or proxies) have events, a HUD and the life step;
        // asked once here for all of them.
        bool human = IsHumanPlayer(pEntity);
        PlayerRecord *record = human ? RecordForEdict(pEntity) : nullptr;
        CheckSpecialProbeTimeout(pEntity);
        if (record) CheckLockedUserInfoOnThink(pEntity, record);
        if (record) RunPlayerEventsFor(pEntity, record);
        if (human) {
            PlayerLifeStep(pEntity, record);
            UpdateSpeedometer(pEntity, record);
            UpdateStatusHud(pEntity, record);
        }
    }
    SetMetaResult(MRES_IGNORED);
}

CORVID_ENTRY static void PlayerPostThink(edict_t *pEntity) {
    SetMetaResult(StoreAimName(pEntity) ? MRES_HANDLED : MRES_IGNORED);
}

CORVID_ENTRY static void StartFrame() {
    if (CvarInt(Cvar::WebUpdate) > 0) WebUpdate_FrameTick();
    WebUpdate_ServeWorker();  // a started worker reports whatever corvid_webupdate says now
    if (CvarInt(Cvar::MapVote) == 1) RunMapVoteFrame();
    SetMetaResult(MRES_IGNORED);
}

CORVID_ENTRY static void PM_Move(playermove_s *ppmove, qboolean server) { SetMetaResult(PM_MoveHook(ppmove, server)); }

CORVID_ENTRY static void PM_Init(playermove_s *ppmove) { SetMetaResult(PM_InitHook(ppmove)); }

CORVID_ENTRY static int InconsistentFile(const edict_t *player, const char *filename, char * /*disconnect_message*/) {
    if (SwitchOn()) {
        PlayerRecord *record = RecordForEdict(player);
        edict_t *client = const_cast<edict_t *>(player);
        UTIL_LogPrintf("%s disconnected, inconsistency on \"%s\"\n",
                       LogTagFor(client, record ? record->connectName : "", "").text, filename);
    }
    SetMetaResult(MRES_IGNORED);
    return 0;
}

const DLL_FUNCTIONS GameHookTable = {
    GameInit,               // pfnGameInit
    Spawn,                  // pfnSpawn
    Think,                  // pfnThink
    nullptr,                // pfnUse
    Touch,                  // pfnTouch
    nullptr,                // pfnBlocked
    KeyValue,               // pfnKeyValue
    nullptr,                // pfnSave
    nullptr,                // pfnRestore
    nullptr,                // pfnSetAbsBox
    nullptr,                // pfnSaveWriteFields
    nullptr,                // pfnSaveReadFields
    nullptr,                // pfnSaveGlobalState
    nullptr,                // pfnRestoreGlobalState
    nullptr,                // pfnResetGlobalState
    ClientConnect,          // pfnClientConnect
    nullptr,                // pfnClientDisconnect
    nullptr,                // pfnClientKill
    nullptr,                // pfnClientPutInServer
    ClientCommand,          // pfnClientCommand
    ClientUserInfoChanged,  // pfnClientUserInfoChanged
    ServerActivate,         // pfnServerActivate
    ServerDeactivate,       // pfnServerDeactivate
    PlayerPreThink,         // pfnPlayerPreThink
    PlayerPostThink,        // pfnPlayerPostThink
    StartFrame,             // pfnStartFrame
    nullptr,                // pfnParmsNewLevel
    nullptr,                // pfnParmsChangeLevel
    nullptr,                // pfnGetGameDescription
    nullptr,                // pfnPlayerCustomization
    nullptr,                // pfnSpectatorConnect
    nullptr,                // pfnSpectatorDisconnect
    nullptr,                // pfnSpectatorThink
    nullptr,                // pfnSys_Error
    PM_Move,                // pfnPM_Move
    PM_Init,                // pfnPM_Init
    nullptr,                // pfnPM_FindTextureType
    nullptr,                // pfnSetupVisibility
    nullptr,                // pfnUpdateClientData
    nullptr,                // pfnAddToFullPack
    nullptr,                // pfnCreateBaseline
    nullptr,                // pfnRegisterEncoders
    nullptr,                // pfnGetWeaponData
    nullptr,                // pfnCmdStart
    nullptr,                // pfnCmdEnd
    nullptr,                // pfnConnectionlessPacket
    nullptr,                // pfnGetHullBounds
    nullptr,                // pfnCreateInstancedBaselines
    InconsistentFile,       // pfnInconsistentFile
    nullptr,                // pfnAllowLagCompensation
};
