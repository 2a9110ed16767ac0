// What a shared object holding libwebrtc's archive needs besides it. The archive is built for
// programs only, in two ways a shared object cannot take as they are:
//  - two of its objects keep thread-local state in the local-exec model; the functions below
//    replace them over ordinary thread locals, so those objects are never linked in;
//  - some of its code reads a few objects of the C and C++ runtimes and of abseil at a fixed
//    distance, as a program reads the copies the linker gives it. This object gives the shared
//    object such copies too: it defines them locally and, as it loads, fills each from the real
//    one, checking that the sizes agree. They are constants, streams' vtables and the standard
//    stream pointers, which never change after start-up.
#include "media/rtc/SharedObjectSupport.h"

#include <api/task_queue/task_queue_base.h>
#include <cstddef>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <rtc_base/synchronization/yield_policy.h>

namespace webrtc {

namespace {
thread_local TaskQueueBase* currentQueue = nullptr;
} // namespace

TaskQueueBase* TaskQueueBase::Current()
{
    return currentQueue;
}

TaskQueueBase::CurrentTaskQueueSetter::CurrentTaskQueueSetter(TaskQueueBase* task_queue)
    : previous_(currentQueue)
{
    currentQueue = task_queue;
}

TaskQueueBase::CurrentTaskQueueSetter::~CurrentTaskQueueSetter()
{
    currentQueue = previous_;
}

} // namespace webrtc

namespace rtc {

namespace {
thread_local YieldInterface* currentYieldPolicy = nullptr;
} // namespace

ScopedYieldPolicy::ScopedYieldPolicy(YieldInterface* policy)
    : previous_(currentYieldPolicy)
{
    currentYieldPolicy = policy;
}

ScopedYieldPolicy::~ScopedYieldPolicy()
{
    currentYieldPolicy = previous_;
}

void ScopedYieldPolicy::YieldExecution()
{
    if (YieldInterface* policy = currentYieldPolicy)
        policy->YieldExecution();
}

} // namespace rtc

// Global, so the archive's references bind to them; hidden, so nothing outside sees them.
#define PARLINO_COPY(local, size, symbol)                                                          \
    __attribute__((visibility("hidden"))) alignas(16) unsigned char local[size] __asm__(symbol)

PARLINO_COPY(g_stderr, sizeof(void*), "stderr");
PARLINO_COPY(g_stdout, sizeof(void*), "stdout");
PARLINO_COPY(g_in6addrAny, 16, "in6addr_any");
PARLINO_COPY(g_in6addrLoopback, 16, "in6addr_loopback");
PARLINO_COPY(g_nothrow, 1, "_ZSt7nothrow");
PARLINO_COPY(g_asciiProperties, 256, "_ZN4absl7debian314ascii_internal13kPropertyBitsE");
PARLINO_COPY(g_stringbufVtable, 128, "_ZTVNSt7__cxx1115basic_stringbufIcSt11char_traitsIcESaIcEEE");
PARLINO_COPY(g_ostringstreamVtt, 32,
             "_ZTTNSt7__cxx1119basic_ostringstreamIcSt11char_traitsIcESaIcEEE");
PARLINO_COPY(g_ostringstreamVtable, 80,
             "_ZTVNSt7__cxx1119basic_ostringstreamIcSt11char_traitsIcESaIcEEE");
PARLINO_COPY(g_streambufVtable, 128, "_ZTVSt15basic_streambufIcSt11char_traitsIcEE");
PARLINO_COPY(g_iosVtable, 32, "_ZTVSt9basic_iosIcSt11char_traitsIcEE");

#undef PARLINO_COPY

namespace parlino::voice::media {

namespace {

struct Copy
{
    unsigned char* local;
    std::size_t size;
    const char* symbol;
};

const Copy kCopies[] = {
    {g_stderr, sizeof g_stderr, "stderr"},
    {g_stdout, sizeof g_stdout, "stdout"},
    {g_in6addrAny, sizeof g_in6addrAny, "in6addr_any"},
    {g_in6addrLoopback, sizeof g_in6addrLoopback, "in6addr_loopback"},
    {g_nothrow, sizeof g_nothrow, "_ZSt7nothrow"},
    {g_asciiProperties, sizeof g_asciiProperties,
     "_ZN4absl7debian314ascii_internal13kPropertyBitsE"},
    {g_stringbufVtable, sizeof g_stringbufVtable,
     "_ZTVNSt7__cxx1115basic_stringbufIcSt11char_traitsIcESaIcEEE"},
    {g_ostringstreamVtt, sizeof g_ostringstreamVtt,
     "_ZTTNSt7__cxx1119basic_ostringstreamIcSt11char_traitsIcESaIcEEE"},
    {g_ostringstreamVtable, sizeof g_ostringstreamVtable,
     "_ZTVNSt7__cxx1119basic_ostringstreamIcSt11char_traitsIcESaIcEEE"},
    {g_streambufVtable, sizeof g_streambufVtable, "_ZTVSt15basic_streambufIcSt11char_traitsIcEE"},
    {g_iosVtable, sizeof g_iosVtable, "_ZTVSt9basic_iosIcSt11char_traitsIcEE"},
};

bool g_ready = false;

// Before libwebrtc's own initialisers: the priority runs it ahead of the default ones.
__attribute__((constructor(101))) void copyRuntimeObjects()
{
    for (const Copy& copy : kCopies) {
        // The next definition after this shared object: the real one, in its dependencies.
        void* real = dlsym(RTLD_NEXT, copy.symbol);
        Dl_info info{};
        void* entry = nullptr;
        if (!real || !dladdr1(real, &info, &entry, RTLD_DL_SYMENT) || !entry ||
            static_cast<const ElfW(Sym)*>(entry)->st_size != copy.size)
            return;
        std::memcpy(copy.local, real, copy.size);
    }
    g_ready = true;
}

} // namespace

bool sharedObjectSupportReady()
{
    return g_ready;
}

} // namespace parlino::voice::media
