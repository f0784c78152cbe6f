// User messages the game writes, read through the plugin's engine message
// hooks: any sequence of begin / byte / short / string / end, with any bytes,
// message numbers, destinations and receivers. Each input byte picks the next
// call; the bytes after it are its arguments.
#include "base/usermsgs.h"
#include "fuzz/fuzz_support.h"
#include "tracking/messages.h"

using corvid_fuzz::Reader;

static void Setup() {
    corvid_fuzz::AttachOnce();
    for (int i = 1; i <= 4; i++) {
        char name[16];
        snprintf(name, sizeof(name), "player%d", i);
        edict_t *ed = sim::ConnectPlayer(i, sim::ConnectOptions{name});
        ed->v.team = 1 + (i & 1);
    }
    sim::CreateEntity("building_sentrygun");
    sim::CreateEntity("item_tfgoal");
}

// A message number: mostly one the plugin reads, else any.
static int MessageType(uint8_t pick) {
    const int known[] = {userMsgIds.textMsg, userMsgIds.deathMsg,   userMsgIds.teamScore,  userMsgIds.sayText,
                         userMsgIds.hudText, userMsgIds.hudTextPro, userMsgIds.statusText, userMsgIds.statusValue};
    return pick < 8 * 24 ? known[pick % 8] : pick;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool ready = false;
    if (!ready) {
        Setup();
        ready = true;
    }
    corvid_fuzz::ForgetRecords();
    sim::SetCvar("corvid_fixhudmsgs", "1");
    Reader in{data, size};
    bool open = false;
    while (!in.Empty()) {
        switch (in.Byte() % 7) {
            case 0: {
                int dest = in.Byte() % 10;
                int type = MessageType(in.Byte());
                uint8_t who = in.Byte();
                edict_t *ed = who == 255 ? nullptr : sim::EdictOf(who % (sim::E().numEdicts + 1));
                if (open) sim::GameMessageEnd();
                sim::GameMessageBegin(dest, type, nullptr, ed);
                open = true;
                break;
            }
            case 1: sim::GameWriteByte(in.Byte()); break;
            case 2: sim::GameWriteByte(in.Short()); break;
            case 3: sim::GameWriteShort(in.Short()); break;
            case 4: sim::GameWriteString(in.Text('\0').c_str()); break;
            case 5:
                sim::GameMessageEnd();
                open = false;
                break;
            case 6: sim::GameWriteChar(in.Byte()); break;
        }
    }
    if (open) sim::GameMessageEnd();
    // The think step acts on what the messages raised.
    sim::RunFrame(0.1f);
    // The plugin may break the engine's message rules only after the game did
    // (its repeat goes where the game's message went); never on its own.
    int byGame = 0, byPlugin = 0;
    for (const sim::Event *fatal : sim::EventsOf(sim::EventKind::FatalError))
        (fatal->text.rfind("the game", 0) == 0 ? byGame : byPlugin)++;
    if (byPlugin > 0 && byGame == 0) {
        fprintf(stderr, "fuzz: the plugin broke a message rule: %s\n",
                sim::EventsOf(sim::EventKind::FatalError).front()->text.c_str());
        abort();
    }
    return 0;
}
