// The map-cycle file behind "nextmap": the input is the whole file.
#include "base/mapcycle.h"
#include "fuzz/fuzz_support.h"

// Fuzzes the next-map lookup: each input becomes the whole mapcycle.txt in a scratch game folder,
// asked into a 64-byte and a 5-byte buffer, then through the player's "nextmap" command.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool ready = false;
    if (!ready) {
        corvid_fuzz::AttachOnce("2fort");
        sim::ConnectPlayer(1, sim::ConnectOptions{"asker"});
        sim::E().gameDir = corvid_fuzz::ScratchDir();
        sim::E().validMaps = {"2fort", "well", "rock2", "a"};
        sim::SetCvar("mapcyclefile", "mapcycle.txt");
        ready = true;
    }
    corvid_fuzz::ForgetRecords();
    corvid_fuzz::WriteFile(sim::E().gameDir + "/mapcycle.txt", data, size);

    char mapName[64];
    bool found = NextMapInCycle(mapName, sizeof(mapName));
    // Aborts when success disagrees with an empty result or the name exceeds 32 characters.
    if (found != (mapName[0] != '\0') || strlen(mapName) > 32) abort();
    char small[5];
    (void)NextMapInCycle(small, sizeof(small));
    sim::PlayerCommand(1, "nextmap");
    return 0;
}
