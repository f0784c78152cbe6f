// Shared by the fuzz targets: the plugin attached in process to a fresh
// emulated engine, once per process, and small helpers to cut an input.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/support/in_process.h"

namespace corvid_fuzz {

// Boots the emulated server with the plugin attached and a map running.
inline void AttachOnce(const char *map = "2fort", int maxClients = 8) {
    static bool attached = false;
    if (attached) return;
    std::string error;
    if (!corvid_test::AttachInProcess(maxClients, &error)) {
        fprintf(stderr, "fuzz: attach failed: %s\n", error.c_str());
        abort();
    }
    sim::StartMap(map, 30);
    attached = true;
}

// What the emulation records for the test to look at; dropped before each
// input so a long run neither grows nor slows.
inline void ForgetRecords() {
    sim::E().events.clear();
    sim::E().commandBuffer.clear();
}

// A folder of our own for the files the plugin reads.
inline const std::string &ScratchDir() {
    static std::string dir;
    if (dir.empty()) {
        char pattern[] = "/tmp/corvid-fuzz-XXXXXX";
        if (!mkdtemp(pattern)) abort();
        dir = pattern;
    }
    return dir;
}

inline void WriteFile(const std::string &path, const uint8_t *data, size_t size) {
    FILE *file = fopen(path.c_str(), "wb");
    if (!file) abort();
    if (size && fwrite(data, 1, size, file) != size) abort();
    fclose(file);
}

// Reads the input from the front: one byte, or text up to a separator.
struct Reader {
    const uint8_t *data;
    size_t size;
    size_t pos = 0;

    bool Empty() const { return pos >= size; }
    uint8_t Byte() { return pos < size ? data[pos++] : 0; }
    int Short() { return static_cast<int16_t>(Byte() | Byte() << 8); }
    // Text up to (not including) the separator or the end; NULs end texts in
    // the engine, so they are dropped here.
    std::string Text(char separator = '\n') {
        std::string text;
        while (pos < size && data[pos] != static_cast<uint8_t>(separator)) {
            if (data[pos]) text += static_cast<char>(data[pos]);
            pos++;
        }
        if (pos < size) pos++;
        return text;
    }
};

// A net name the test can rewrite in place: one arena slot, allocated once
// (the emulation's string arena is never freed while the process lives).
constexpr size_t NAME_SLOT_SIZE = 512;
inline string_t NameSlot(int which) {
    static string_t slots[4];
    static bool made[4];
    if (!made[which]) {
        std::string blank(NAME_SLOT_SIZE - 1, ' ');
        slots[which] = sim::AllocString(blank.c_str());
        made[which] = true;
    }
    return slots[which];
}
inline void SetNameSlot(int which, const std::string &name) {
    char *slot = const_cast<char *>(sim::StringOf(NameSlot(which)));
    size_t length = name.size() < NAME_SLOT_SIZE - 1 ? name.size() : NAME_SLOT_SIZE - 1;
    memcpy(slot, name.data(), length);
    slot[length] = '\0';
}

}  // namespace corvid_fuzz
