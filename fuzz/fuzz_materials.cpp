// The game's sound/materials.txt: the input is the whole file, parsed through
// the movement services' line reader, then looked up by its own words.
#include "fuzz/fuzz_support.h"
#include "movement/movement.h"
#include "pmworld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static pmsim::PmWorld *world = nullptr;
    if (!world) {
        corvid_fuzz::AttachOnce();
        world = new pmsim::PmWorld(nullptr, nullptr);
        world->Activate();
        PM_SetupMovement(&world->Record());
    }
    PM_ParseMaterials(data, static_cast<int>(size));
    if (PM_MaterialCount() < 0 || PM_MaterialCount() > MATERIAL_MAX) abort();

    // Every word of the input as a texture name, and a few fixed ones.
    corvid_fuzz::Reader in{data, size};
    for (int i = 0; i < 64 && !in.Empty(); i++) (void)PM_LookupMaterial(in.Text(' ').c_str());
    (void)PM_LookupMaterial("");
    (void)PM_LookupMaterial("CONCRETE1");
    (void)PM_LookupMaterial("{bluegrate_long_name");
    return 0;
}
