// Forced into every plugin source of the 32-bit Linux build (see cmake/plugin.cmake).
// Servers still run on glibc 2.17, but today's glibc hands out new default versions
// for calls that only moved between libraries (libpthread, libdl and librt went into
// libc in 2.34) or were rebuilt (libm 2.27/2.29, fcntl 2.28). Each line binds our
// references to the newest version a 2.17 system has; the call itself is unchanged.
// tests/binary checks the result. No plugin source may define a global of one of
// these names (a global variable called `log` would clash with its binding).
//
// Not covered because 2.17 has no version of them: stat/fstat/lstat (2.33),
// getentropy/getrandom (2.25), __libc_single_threaded (2.32), _dl_find_object (2.35),
// arc4random (2.36), gettid (2.30). So the plugin keeps clear of std::thread,
// std::random_device, C++ exceptions and shared_ptr, which pull them in.
// memcpy has only GLIBC_2.0 on i386, so it needs no line.
#pragma once

#if defined(__i386__) && defined(__linux__)

#define CORVID_OLD_SYMBOL(name, version) __asm__(".symver " #name "," #name "@" version);

// Threads: libpthread until 2.34 (pthread_sigmask, getattr and affinity until 2.32).
CORVID_OLD_SYMBOL(__pthread_cleanup_routine, "GLIBC_2.3.3")
CORVID_OLD_SYMBOL(__pthread_key_create, "GLIBC_2.0")
CORVID_OLD_SYMBOL(__pthread_register_cancel, "GLIBC_2.3.3")
CORVID_OLD_SYMBOL(__pthread_register_cancel_defer, "GLIBC_2.3.3")
CORVID_OLD_SYMBOL(__pthread_unregister_cancel, "GLIBC_2.3.3")
CORVID_OLD_SYMBOL(__pthread_unregister_cancel_restore, "GLIBC_2.3.3")
CORVID_OLD_SYMBOL(__pthread_unwind_next, "GLIBC_2.3.3")
CORVID_OLD_SYMBOL(_pthread_cleanup_pop, "GLIBC_2.0")
CORVID_OLD_SYMBOL(_pthread_cleanup_push, "GLIBC_2.0")
CORVID_OLD_SYMBOL(pthread_attr_getaffinity_np, "GLIBC_2.3.4")
CORVID_OLD_SYMBOL(pthread_attr_getguardsize, "GLIBC_2.1")
CORVID_OLD_SYMBOL(pthread_attr_getstack, "GLIBC_2.2")
CORVID_OLD_SYMBOL(pthread_attr_getstackaddr, "GLIBC_2.1")
CORVID_OLD_SYMBOL(pthread_attr_getstacksize, "GLIBC_2.1")
CORVID_OLD_SYMBOL(pthread_attr_setaffinity_np, "GLIBC_2.3.4")
CORVID_OLD_SYMBOL(pthread_attr_setguardsize, "GLIBC_2.1")
CORVID_OLD_SYMBOL(pthread_attr_setstack, "GLIBC_2.2")
CORVID_OLD_SYMBOL(pthread_attr_setstackaddr, "GLIBC_2.1")
CORVID_OLD_SYMBOL(pthread_attr_setstacksize, "GLIBC_2.1")
CORVID_OLD_SYMBOL(pthread_barrier_destroy, "GLIBC_2.2")
CORVID_OLD_SYMBOL(pthread_barrier_init, "GLIBC_2.2")
CORVID_OLD_SYMBOL(pthread_barrier_wait, "GLIBC_2.2")
CORVID_OLD_SYMBOL(pthread_barrierattr_destroy, "GLIBC_2.2")
CORVID_OLD_SYMBOL(pthread_barrierattr_getpshared, "GLIBC_2.3.3")
CORVID_OLD_SYMBOL(pthread_barrierattr_init, "GLIBC_2.2")
CORVID_OLD_SYMBOL(pthread_barrierattr_setpshared, "GLIBC_2.2")
CORVID_OLD_SYMBOL(pthread_cancel, "GLIBC_2.0")
CORVID_OLD_SYMBOL(pthread_condattr_getclock, "GLIBC_2.3.3")
CORVID_OLD_SYMBOL(pthread_condattr_getpshared, "GLIBC_2.2")
CORVID_OLD_SYMBOL(pthread_condattr_setclock, "GLIBC_2.3.3")
CORVID_OLD_SYMBOL(pthread_condattr_setpshared, "GLIBC_2.2")
CORVID_OLD_SYMBOL(pthread_create, "GLIBC_2.1")
CORVID_OLD_SYMBOL(pthread_detach, "GLIBC_2.0")
CORVID_OLD_SYMBOL(pthread_getaffinity_np, "GLIBC_2.3.4")
CORVID_OLD_SYMBOL(pthread_getattr_np, "GLIBC_2.2.3")
CORVID_OLD_SYMBOL(pthread_getconcurrency, "GLIBC_2.1")
CORVID_OLD_SYMBOL(pthread_getcpuclockid, "GLIBC_2.2")
CORVID_OLD_SYMBOL(pthread_getname_np, "GLIBC_2.12")
CORVID_OLD_SYMBOL(pthread_getspecific, "GLIBC_2.0")
CORVID_OLD_SYMBOL(pthread_join, "GLIBC_2.0")
CORVID_OLD_SYMBOL(pthread_key_create, "GLIBC_2.0")
CORVID_OLD_SYMBOL(pthread_key_delete, "GLIBC_2.0")
CORVID_OLD_SYMBOL(pthread_kill, "GLIBC_2.0")
CORVID_OLD_SYMBOL(pthread_mutex_consistent, "GLIBC_2.12")
CORVID_OLD_SYMBOL(pthread_mutex_getprioceiling, "GLIBC_2.4")
CORVID_OLD_SYMBOL(pthread_mutex_setprioceiling, "GLIBC_2.4")
CORVID_OLD_SYMBOL(pthread_mutex_timedlock, "GLIBC_2.2")
CORVID_OLD_SYMBOL(pthread_mutex_trylock, "GLIBC_2.0")
CORVID_OLD_SYMBOL(pthread_mutexattr_destroy, "GLIBC_2.0")
CORVID_OLD_SYMBOL(pthread_mutexattr_getprioceiling, "GLIBC_2.4")
CORVID_OLD_SYMBOL(pthread_mutexattr_getprotocol, "GLIBC_2.4")
CORVID_OLD_SYMBOL(pthread_mutexattr_getpshared, "GLIBC_2.2")
CORVID_OLD_SYMBOL(pthread_mutexattr_getrobust, "GLIBC_2.12")
CORVID_OLD_SYMBOL(pthread_mutexattr_gettype, "GLIBC_2.1")
CORVID_OLD_SYMBOL(pthread_mutexattr_init, "GLIBC_2.0")
CORVID_OLD_SYMBOL(pthread_mutexattr_setprioceiling, "GLIBC_2.4")
CORVID_OLD_SYMBOL(pthread_mutexattr_setprotocol, "GLIBC_2.4")
CORVID_OLD_SYMBOL(pthread_mutexattr_setpshared, "GLIBC_2.2")
CORVID_OLD_SYMBOL(pthread_mutexattr_setrobust, "GLIBC_2.12")
CORVID_OLD_SYMBOL(pthread_mutexattr_settype, "GLIBC_2.1")
CORVID_OLD_SYMBOL(pthread_once, "GLIBC_2.0")
CORVID_OLD_SYMBOL(pthread_rwlock_destroy, "GLIBC_2.1")
CORVID_OLD_SYMBOL(pthread_rwlock_init, "GLIBC_2.1")
CORVID_OLD_SYMBOL(pthread_rwlock_rdlock, "GLIBC_2.1")
CORVID_OLD_SYMBOL(pthread_rwlock_timedrdlock, "GLIBC_2.2")
CORVID_OLD_SYMBOL(pthread_rwlock_timedwrlock, "GLIBC_2.2")
CORVID_OLD_SYMBOL(pthread_rwlock_tryrdlock, "GLIBC_2.1")
CORVID_OLD_SYMBOL(pthread_rwlock_trywrlock, "GLIBC_2.1")
CORVID_OLD_SYMBOL(pthread_rwlock_unlock, "GLIBC_2.1")
CORVID_OLD_SYMBOL(pthread_rwlock_wrlock, "GLIBC_2.1")
CORVID_OLD_SYMBOL(pthread_rwlockattr_destroy, "GLIBC_2.1")
CORVID_OLD_SYMBOL(pthread_rwlockattr_getkind_np, "GLIBC_2.1")
CORVID_OLD_SYMBOL(pthread_rwlockattr_getpshared, "GLIBC_2.1")
CORVID_OLD_SYMBOL(pthread_rwlockattr_init, "GLIBC_2.1")
CORVID_OLD_SYMBOL(pthread_rwlockattr_setkind_np, "GLIBC_2.1")
CORVID_OLD_SYMBOL(pthread_rwlockattr_setpshared, "GLIBC_2.1")
CORVID_OLD_SYMBOL(pthread_setaffinity_np, "GLIBC_2.3.4")
CORVID_OLD_SYMBOL(pthread_setconcurrency, "GLIBC_2.1")
CORVID_OLD_SYMBOL(pthread_setname_np, "GLIBC_2.12")
CORVID_OLD_SYMBOL(pthread_setschedprio, "GLIBC_2.3.4")
CORVID_OLD_SYMBOL(pthread_setspecific, "GLIBC_2.0")
CORVID_OLD_SYMBOL(pthread_sigmask, "GLIBC_2.0")
CORVID_OLD_SYMBOL(pthread_sigqueue, "GLIBC_2.11")
CORVID_OLD_SYMBOL(pthread_spin_destroy, "GLIBC_2.2")
CORVID_OLD_SYMBOL(pthread_spin_init, "GLIBC_2.2")
CORVID_OLD_SYMBOL(pthread_spin_lock, "GLIBC_2.2")
CORVID_OLD_SYMBOL(pthread_spin_trylock, "GLIBC_2.2")
CORVID_OLD_SYMBOL(pthread_spin_unlock, "GLIBC_2.2")
CORVID_OLD_SYMBOL(pthread_testcancel, "GLIBC_2.0")
CORVID_OLD_SYMBOL(pthread_timedjoin_np, "GLIBC_2.3.3")
CORVID_OLD_SYMBOL(pthread_tryjoin_np, "GLIBC_2.3.3")

// Semaphores: libpthread until 2.34.
CORVID_OLD_SYMBOL(sem_close, "GLIBC_2.1.1")
CORVID_OLD_SYMBOL(sem_destroy, "GLIBC_2.1")
CORVID_OLD_SYMBOL(sem_getvalue, "GLIBC_2.1")
CORVID_OLD_SYMBOL(sem_init, "GLIBC_2.1")
CORVID_OLD_SYMBOL(sem_open, "GLIBC_2.1.1")
CORVID_OLD_SYMBOL(sem_post, "GLIBC_2.1")
CORVID_OLD_SYMBOL(sem_timedwait, "GLIBC_2.2")
CORVID_OLD_SYMBOL(sem_trywait, "GLIBC_2.1")
CORVID_OLD_SYMBOL(sem_unlink, "GLIBC_2.1.1")
CORVID_OLD_SYMBOL(sem_wait, "GLIBC_2.1")

// Dynamic loading: libdl until 2.34.
CORVID_OLD_SYMBOL(dladdr, "GLIBC_2.0")
CORVID_OLD_SYMBOL(dladdr1, "GLIBC_2.3.3")
CORVID_OLD_SYMBOL(dlclose, "GLIBC_2.0")
CORVID_OLD_SYMBOL(dlerror, "GLIBC_2.0")
CORVID_OLD_SYMBOL(dlinfo, "GLIBC_2.3.3")
CORVID_OLD_SYMBOL(dlmopen, "GLIBC_2.3.4")
CORVID_OLD_SYMBOL(dlopen, "GLIBC_2.1")
CORVID_OLD_SYMBOL(dlsym, "GLIBC_2.0")
CORVID_OLD_SYMBOL(dlvsym, "GLIBC_2.1")

// Timers and shared memory: librt until 2.34.
CORVID_OLD_SYMBOL(shm_open, "GLIBC_2.2")
CORVID_OLD_SYMBOL(shm_unlink, "GLIBC_2.2")
CORVID_OLD_SYMBOL(timer_create, "GLIBC_2.2")
CORVID_OLD_SYMBOL(timer_delete, "GLIBC_2.2")
CORVID_OLD_SYMBOL(timer_getoverrun, "GLIBC_2.2")
CORVID_OLD_SYMBOL(timer_gettime, "GLIBC_2.2")
CORVID_OLD_SYMBOL(timer_settime, "GLIBC_2.2")

// Rebuilt in 2.28 for 64-bit locks; F_SETFL and friends behave the same.
CORVID_OLD_SYMBOL(fcntl, "GLIBC_2.0")

// Rebuilt in libm 2.27/2.29/2.32/2.35 without the old error wrappers; same results.
CORVID_OLD_SYMBOL(exp, "GLIBC_2.0")
CORVID_OLD_SYMBOL(exp10f, "GLIBC_2.1")
CORVID_OLD_SYMBOL(exp2, "GLIBC_2.1")
CORVID_OLD_SYMBOL(exp2f, "GLIBC_2.1")
CORVID_OLD_SYMBOL(expf, "GLIBC_2.0")
CORVID_OLD_SYMBOL(hypot, "GLIBC_2.0")
CORVID_OLD_SYMBOL(hypotf, "GLIBC_2.0")
CORVID_OLD_SYMBOL(log, "GLIBC_2.0")
CORVID_OLD_SYMBOL(log2, "GLIBC_2.1")
CORVID_OLD_SYMBOL(log2f, "GLIBC_2.1")
CORVID_OLD_SYMBOL(logf, "GLIBC_2.0")
CORVID_OLD_SYMBOL(pow, "GLIBC_2.0")
CORVID_OLD_SYMBOL(powf, "GLIBC_2.0")

#undef CORVID_OLD_SYMBOL

#endif
