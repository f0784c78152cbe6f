// The operator's lock and consistency commands with any arguments, a
// player's commands against those tables (locked names, showlocks, menu
// keys), and the map-vote list split into the menu. One action per input
// line: its first byte picks the action, the rest is its text.
#include "fuzz/fuzz_support.h"
#include "matchflow/mapvote.h"
#include "protection/consistency.h"
#include "protection/locks.h"

constexpr int MAX_LINES = 300;  // past the table size, not much more

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static edict_t *player = nullptr;
    if (!player) {
        corvid_fuzz::AttachOnce();
        player = sim::ConnectPlayer(1, sim::ConnectOptions{"voter"});
        player->v.team = 1;
    }
    corvid_fuzz::ForgetRecords();
    ResetProtectionTables();
    corvid_fuzz::Reader in{data, size};
    for (int lines = 0; lines < MAX_LINES && !in.Empty(); lines++) {
        uint8_t action = in.Byte();
        std::string text = in.Text();
        switch (action % 6) {
            case 0: sim::ExecuteServerCommand("corvid_addcvarlock " + text); break;
            case 1: sim::ExecuteServerCommand("corvid_forceconsistency " + text); break;
            case 2: sim::PlayerCommand(1, text); break;
            case 3:
                sim::SetCvar("corvid_mapvotelist", text.c_str());
                StartMapVote();
                if (VoteChoiceCount() < 0 || VoteChoiceCount() > VOTE_CHOICE_COUNT) abort();
                for (int i = 0; i < VoteChoiceCount(); i++) (void)strlen(VoteChoice(i));
                break;
            case 4: sim::PlayerCommand(1, "menuselect " + text); break;
            case 5: CountMapVotes(); break;
        }
        if (LockTable.count > PROTECTION_TABLE_SIZE || ConsistencyTable.count > PROTECTION_TABLE_SIZE) abort();
    }
    ShowLocks(player);
    EnforceLocksOnConnect(player);
    ApplyConsistencyChecks();
    return 0;
}
