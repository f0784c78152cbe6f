// Chat: a player's say / say_team line with the macros, and the names other
// players chose, as the token replacement inserts them. Input:
//   byte 0: sender's team, byte 1: class, byte 2: health, bytes 3-4: corvid_options,
//   then "<killer name>\n<victim name>\n<aim name>\n<token>\n<replacement>\n<line>".
#include "commands/commands.h"
#include "base/text.h"
#include "fuzz/fuzz_support.h"
#include "players/playertable.h"
#include "tracking/objectives.h"

using corvid_fuzz::Reader;

static edict_t *sender;
static edict_t *killer;
static edict_t *victim;

static void Setup() {
    corvid_fuzz::AttachOnce();
    sender = sim::ConnectPlayer(1, sim::ConnectOptions{"sender"});
    killer = sim::ConnectPlayer(2, sim::ConnectOptions{"killer"});
    victim = sim::ConnectPlayer(3, sim::ConnectOptions{"victim"});
    sender->v.netname = corvid_fuzz::NameSlot(0);
    killer->v.netname = corvid_fuzz::NameSlot(1);
    victim->v.netname = corvid_fuzz::NameSlot(2);
    for (ObjectiveRecord &record : ObjectiveTable) {
        StrCopy(record.flagState, FLAG_AT_BASE);
        for (auto &label : record.dropLabel) StrCopy(label, FLAG_AT_BASE);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool ready = false;
    if (!ready) {
        Setup();
        ready = true;
    }
    corvid_fuzz::ForgetRecords();
    FreshLoadCommands();  // the game clock stands still here: remembered lines would never expire
    Reader in{data, size};
    sender->v.team = in.Byte() % 6 - 1;
    sender->v.playerclass = in.Byte() % 14 - 1;
    sender->v.health = static_cast<float>(static_cast<int8_t>(in.Byte())) * 4.0f;
    killer->v.playerclass = sender->v.playerclass + 1;
    char options[16];
    StrFormat(options, sizeof(options), "%d", in.Byte() | in.Byte() << 8);
    sim::SetCvar("corvid_options", options);

    corvid_fuzz::SetNameSlot(1, in.Text());
    corvid_fuzz::SetNameSlot(2, in.Text());
    std::string aim = in.Text();
    std::string token = in.Text();
    std::string replacement = in.Text();
    std::string line = in.Text('\0');
    corvid_fuzz::SetNameSlot(0, aim.substr(0, 31));

    PlayerRecord &record = PlayerTable[1];
    record.lastKiller = 2;
    record.lastVictim = 3;
    StrCopy(record.aimName, aim.c_str());

    // The line as typed, through the client-command hook.
    sim::PlayerCommand(1, "say " + line);
    sim::PlayerCommand(1, "say_team " + line);

    // The replacement on its own, in the working buffer and in a small one.
    if (!token.empty()) {
        static char text[TOKEN_BUFFER_SIZE];
        StrCopy(text, line.c_str());
        (void)ReplaceToken(token.c_str(), replacement.c_str(), text, sizeof(text));
        if (strlen(text) >= sizeof(text)) abort();
        char small[16];
        StrCopy(small, line.c_str());
        (void)ReplaceToken(token.c_str(), replacement.c_str(), small, sizeof(small));
        if (strlen(small) >= sizeof(small)) abort();
    }
    return 0;
}
