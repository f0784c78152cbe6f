// 32-bit build only, compiled like the plugin with src/platform/glibc_compat.h:
// the old symbol versions it binds (the ones a glibc 2.17 server has) must
// still behave on today's glibc, where the tests run.
#include <dlfcn.h>
#include <fcntl.h>
#include <math.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

namespace {

// The test body and each thread it starts share one of these: the semaphore tells the body that
// the thread's writes are done, and the key holds thread-specific data.
struct Worker {
    sem_t done;
    pthread_key_t key;
    int seenValue = 0;
    void *seenSpecific = nullptr;
};

// Stores the worker as this thread's value under the key and reads it back. It posts the semaphore
// only after both writes, so a thread that waits on it sees them. Returning arg lets a join check
// the result it gets.
void *RunWorker(void *arg) {
    Worker *worker = static_cast<Worker *>(arg);
    pthread_setspecific(worker->key, worker);
    worker->seenSpecific = pthread_getspecific(worker->key);
    worker->seenValue = 42;
    sem_post(&worker->done);
    return arg;
}

int onceCount = 0;
void CountOnce() { onceCount++; }

// RTLD_NOLOAD only returns libm if it is already in the process. The address the compiled code
// uses for exp must be the GLIBC_2.0 version, not the GLIBC_2.29 one.
TEST(GlibcCompat, BindingIsInEffect) {
    // exp@GLIBC_2.0 and exp@@GLIBC_2.29 are different functions in today's libm.
    void *bound = reinterpret_cast<void *>(static_cast<double (*)(double)>(&::exp));
    void *libm = dlopen("libm.so.6", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(libm, nullptr);
    EXPECT_EQ(bound, dlvsym(libm, "exp", "GLIBC_2.0"));
    EXPECT_NE(bound, dlvsym(libm, "exp", "GLIBC_2.29"));
    dlclose(libm);
}

TEST(GlibcCompat, ThreadsJoinedAndDetached) {
    Worker worker;
    ASSERT_EQ(sem_init(&worker.done, 0, 0), 0);
    ASSERT_EQ(pthread_key_create(&worker.key, nullptr), 0);

    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, 256 * 1024), 0);
    size_t stackSize = 0;
    pthread_attr_getstacksize(&attr, &stackSize);
    EXPECT_EQ(stackSize, 256u * 1024u);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attr, RunWorker, &worker), 0);
    void *result = nullptr;
    ASSERT_EQ(pthread_join(thread, &result), 0);
    EXPECT_EQ(result, &worker);
    EXPECT_EQ(worker.seenValue, 42);
    EXPECT_EQ(worker.seenSpecific, &worker);
    // This takes the first run's post, so the detached run's wait below cannot be met by it.
    ASSERT_EQ(sem_wait(&worker.done), 0);

    // A detached worker, as the status reporter runs it.
    worker.seenValue = 0;
    // No join here: the semaphore wait is the only thing that orders the thread's write of 42
    // before the check.
    ASSERT_EQ(pthread_create(&thread, &attr, RunWorker, &worker), 0);
    EXPECT_EQ(pthread_detach(thread), 0);
    ASSERT_EQ(sem_wait(&worker.done), 0);
    EXPECT_EQ(worker.seenValue, 42);

    pthread_attr_destroy(&attr);
    pthread_key_delete(worker.key);
    sem_destroy(&worker.done);
}

// Two pthread_once calls run CountOnce once. A second trylock on a mutex that is already held
// returns EBUSY without waiting.
TEST(GlibcCompat, OnceAndTryLock) {
    static pthread_once_t once = PTHREAD_ONCE_INIT;
    pthread_once(&once, CountOnce);
    pthread_once(&once, CountOnce);
    EXPECT_EQ(onceCount, 1);

    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    ASSERT_EQ(pthread_mutex_trylock(&mutex), 0);
    EXPECT_EQ(pthread_mutex_trylock(&mutex), EBUSY);
    pthread_mutex_unlock(&mutex);
}

TEST(GlibcCompat, DynamicLoading) {
    void *libc = dlopen("libc.so.6", RTLD_NOW);
    ASSERT_NE(libc, nullptr);
    auto length = reinterpret_cast<size_t (*)(const char *)>(dlsym(libc, "strlen"));
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length("corvid"), 6u);
    // A name that no library has gives null and leaves a message for dlerror.
    EXPECT_EQ(dlsym(libc, "no_such_symbol_anywhere"), nullptr);
    EXPECT_NE(dlerror(), nullptr);
    EXPECT_EQ(dlclose(libc), 0);
}

TEST(GlibcCompat, NonBlockingSocket) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    int flags = fcntl(fds[0], F_GETFL, 0);
    ASSERT_GE(flags, 0);
    ASSERT_EQ(fcntl(fds[0], F_SETFL, flags | O_NONBLOCK), 0);
    EXPECT_NE(fcntl(fds[0], F_GETFL, 0) & O_NONBLOCK, 0);
    char byte;
    errno = 0;
    // Nothing was written to the pair, so the non-blocking recv returns -1 with EAGAIN and does
    // not wait.
    EXPECT_EQ(recv(fds[0], &byte, 1, 0), -1);
    EXPECT_EQ(errno, EAGAIN);
    close(fds[0]);
    close(fds[1]);
}

TEST(GlibcCompat, MathResults) {
    // Volatile operands stop the compiler from folding these calls to constants, so the libm
    // functions really run. For example, exp(two - two) is exp(0), which gives 1.
    volatile double two = 2.0, eight = 8.0, three = 3.0, four = 4.0;
    volatile float twoF = 2.0f;
    EXPECT_DOUBLE_EQ(pow(two, 10.0), 1024.0);
    EXPECT_DOUBLE_EQ(exp(two - two), 1.0);
    EXPECT_NEAR(log(exp(three)), 3.0, 1e-12);
    EXPECT_DOUBLE_EQ(log2(eight), 3.0);
    EXPECT_DOUBLE_EQ(exp2(three), 8.0);
    EXPECT_DOUBLE_EQ(hypot(three, four), 5.0);
    EXPECT_FLOAT_EQ(powf(twoF, 3.0f), 8.0f);
    EXPECT_FLOAT_EQ(logf(expf(twoF)), 2.0f);
}

}  // namespace
