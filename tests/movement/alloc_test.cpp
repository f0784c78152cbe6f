// The movement step allocates nothing: global operator new is counted around
// a few hundred commands across the course.
#include <cstdlib>
#include <new>

#include "move_harness.h"

static bool countingNew = false;
static long newCalls = 0;

void *operator new(std::size_t size) {
    if (countingNew) newCalls++;
    void *p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    return p;
}
void *operator new[](std::size_t size) {
    if (countingNew) newCalls++;
    void *p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    return p;
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }

using namespace movetest;

TEST(MovementAllocation, StepsAllocateNothing) {
    std::unique_ptr<pmsim::PmWorld> world(NewWorld());
    pmsim::BuildCourse(*world);
    speedLimit = 1.0f;
    world->Init();
    world->Spawn(pmsim::COURSE_START);

    // Run, jump, duck, fall into the pool and swim: many code paths.
    countingNew = true;
    newCalls = 0;
    for (int i = 0; i < 400; i++) {
        unsigned short buttons = IN_FORWARD;
        if (i % 40 == 5) buttons |= IN_JUMP;
        if (i % 60 > 45) buttons |= IN_DUCK;
        world->Step(Command(400.0f, buttons));
    }
    countingNew = false;
    EXPECT_EQ(newCalls, 0);
    EXPECT_GT(world->Record().origin[0], 500.0f);  // the run went somewhere
}

static int *volatile escaped;  // keeps the optimiser from eliding the allocation below

TEST(MovementAllocation, CounterSeesAllocations) {
    countingNew = true;
    newCalls = 0;
    escaped = new int(3);
    countingNew = false;
    delete escaped;
    EXPECT_EQ(newCalls, 1);
}
