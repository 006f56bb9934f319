// CWinThread: InitInstance, then Run or ExitInstance, on the new thread;
// the handle is signalled once the thread has ended; m_bAutoDelete decides
// who deletes the object. Waits carry a watchdog.

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/Platform.h"
#include "tests/platform/Watchdog.h"

namespace {

// Filled in by the overrides on the new thread. order hands out 0, 1, 2 in call order, and a field
// left at -1 means that step never ran.
struct Trace {
    std::atomic<int> order{0};
    int init = -1, run = -1, exit = -1;
    std::thread::id where;
    // Set only by the auto-delete test; the destructor sets the flag so that the test thread can
    // see the deletion.
    std::atomic<bool>* destroyed = nullptr;
};

class CTraceThread : public CWinThread {
public:
    // initResult is what InitInstance returns, and it chooses between the path through Run and the
    // path with ExitInstance alone.
    CTraceThread(Trace& trace, BOOL initResult) : m_trace(trace), m_initResult(initResult) {}
    ~CTraceThread() override {
        if (m_trace.destroyed) *m_trace.destroyed = true;
    }
    BOOL InitInstance() override {
        // An atomic post-increment, so the first override to run records 0.
        m_trace.init = m_trace.order++;
        m_trace.where = std::this_thread::get_id();
        return m_initResult;
    }
    // Returns 7 rather than the base's result, so the exit code shows that Run's own value became
    // the code.
    int Run() override {
        m_trace.run = m_trace.order++;
        CWinThread::Run();  // the base Run ends with ExitInstance
        return 7;
    }
    // Its 3 becomes the exit code only on the path that skips Run.
    int ExitInstance() override {
        m_trace.exit = m_trace.order++;
        return 3;
    }

private:
    Trace& m_trace;
    BOOL m_initResult;
};

TEST(Thread, RunsInitRunExitOnTheNewThreadAndSignalsItsHandle) {
    struct Case {
        BOOL initResult;
        int run, exit;
        DWORD exitCode;
    };
    // With TRUE: init 0, Run 1, the ExitInstance called inside the base Run 2, code 7. With FALSE,
    // Run never runs and stays -1, ExitInstance is 1, and the code is 3.
    const Case cases[] = {
        {TRUE, 1, 2, 7},    // InitInstance, Run (which calls ExitInstance); Run's result is the code
        {FALSE, -1, 1, 3},  // InitInstance, ExitInstance; its result is the code
    };
    for (const Case& c : cases) {
        Watchdog watchdog(10, "a thread did not end");
        Trace trace;
        auto* thread = new CTraceThread(trace, c.initResult);
        // Auto-delete is off so that the object outlives its thread: the test reads m_hThread and
        // the exit code, then deletes the object itself.
        thread->m_bAutoDelete = FALSE;
        ASSERT_TRUE(thread->CreateThread());
        ASSERT_NE(thread->m_hThread, nullptr);
        // The plain int fields of trace are read only after this wait, once the thread has ended.
        EXPECT_EQ(WaitForSingleObject(thread->m_hThread, INFINITE), WAIT_OBJECT_0);
        DWORD code = 0;
        EXPECT_TRUE(GetExitCodeThread(thread->m_hThread, &code));
        EXPECT_EQ(code, c.exitCode) << "init " << c.initResult;
        EXPECT_EQ(trace.init, 0);
        EXPECT_EQ(trace.run, c.run);
        EXPECT_EQ(trace.exit, c.exit);
        // InitInstance ran on a thread other than the test's.
        EXPECT_NE(trace.where, std::this_thread::get_id());
        delete thread;
    }
}

// With m_bAutoDelete left at its default, the object deletes itself when its thread ends, and the
// test never deletes it.
TEST(Thread, AutoDeleteDeletesTheObjectWhenTheThreadEnds) {
    Watchdog watchdog(10, "an auto-deleting thread did not end");
    std::atomic<bool> destroyed{false};
    Trace trace;
    trace.destroyed = &destroyed;
    auto* thread = new CTraceThread(trace, TRUE);
    ASSERT_TRUE(thread->m_bAutoDelete);
    // After CreateThread the test no longer touches thread, because the object may already be
    // gone. It only spins on destroyed, and the watchdog ends the process if that never turns
    // true.
    ASSERT_TRUE(thread->CreateThread());
    while (!destroyed) std::this_thread::yield();
}

// With no windows to answer, AnsweringWait acts as a plain wait: a finished thread's handle gives
// WAIT_OBJECT_0 on every call, and a null handle gives WAIT_FAILED.
TEST(Thread, AnsweringWaitWithNoWindowsIsAPlainWait) {
    Watchdog watchdog(10, "AnsweringWait did not return");
    Trace trace;
    auto* thread = new CTraceThread(trace, TRUE);
    thread->m_bAutoDelete = FALSE;
    ASSERT_TRUE(thread->CreateThread());
    EXPECT_EQ(AnsweringWait(thread->m_hThread), WAIT_OBJECT_0);
    EXPECT_EQ(AnsweringWait(thread->m_hThread), WAIT_OBJECT_0);  // stays signalled
    delete thread;
    EXPECT_EQ(AnsweringWait(nullptr), WAIT_FAILED);
}

// The calling thread's niceness and name.
struct ThreadLook {
    // 100 lies outside the niceness range of -20 to 19, so a look that was never filled in cannot
    // pass for a real one.
    int nice = 100;
    std::string name;
};
ThreadLook LookOfThisThread() {
    ThreadLook look;
    // On Linux, getpriority with PRIO_PROCESS and a kernel thread id reads that one thread's
    // niceness.
    look.nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
    // 16 bytes: a Linux thread name holds at most 15 characters plus the terminator.
    char name[16] = {};
    ::pthread_getname_np(::pthread_self(), name, sizeof name);
    look.name = name;
    return look;
}

// A thread that holds on until released, then looks at itself and at a
// thread it starts.
class CLookingThread : public CWinThread {
public:
    // Holds until the test has set the priority and the name. Then it records its own look and a
    // child's, and returns FALSE so that the thread ends without Run.
    BOOL InitInstance() override {
        while (!m_release) std::this_thread::yield();
        m_own = LookOfThisThread();
        // The child is started after both settings are in place, so it shows whether they carry
        // over to threads started later. The join ensures m_child is written before InitInstance
        // returns.
        std::thread([this] { m_child = LookOfThisThread(); }).join();
        return FALSE;
    }
    // Atomic because the test thread writes it while this thread spins on it.
    std::atomic<bool> m_release{false};
    ThreadLook m_own, m_child;
};

TEST(Thread, APriorityAndANameHoldForTheThreadAndTheThreadsItStarts) {
    Watchdog watchdog(10, "a lowered thread did not end");
    const ThreadLook creator = LookOfThisThread();
    // The object lives on the stack, so auto-delete must be off.
    CLookingThread thread;
    thread.m_bAutoDelete = FALSE;
    ASSERT_TRUE(thread.CreateThread());
    EXPECT_TRUE(thread.SetThreadPriority(THREAD_PRIORITY_LOWEST));
    // 12345 is no priority value, so it is refused.
    EXPECT_FALSE(thread.SetThreadPriority(12345)) << "no such priority";
    EXPECT_TRUE(thread.SetThreadName("a name longer than fifteen bytes"));
    // Released only after both setters, so the thread looks at itself with both in effect.
    thread.m_release = true;
    EXPECT_EQ(WaitForSingleObject(thread.m_hThread, INFINITE), WAIT_OBJECT_0);
    // THREAD_PRIORITY_LOWEST appears as niceness 19, on the thread and on its child.
    EXPECT_EQ(thread.m_own.nice, 19);
    EXPECT_EQ(thread.m_child.nice, 19);
    // The 31-character name is cut to its first 15 characters.
    EXPECT_EQ(thread.m_own.name, "a name longer t");
    EXPECT_EQ(thread.m_child.name, "a name longer t");
    // Once the thread has ended, both setters fail.
    EXPECT_FALSE(thread.SetThreadPriority(THREAD_PRIORITY_NORMAL)) << "the thread has ended";
    EXPECT_FALSE(thread.SetThreadName("late")) << "the thread has ended";
    const ThreadLook after = LookOfThisThread();
    // Setting the thread's priority and name must not change the creating thread's.
    EXPECT_EQ(after.nice, creator.nice) << "the creator keeps its own";
    EXPECT_EQ(after.name, creator.name);
}

TEST(Thread, MessagesToWindowsThatDoNotExistGiveZeroAtOnce) {
    Watchdog watchdog(10, "SendMessage to no window hung");
    // A null or unknown handle must give 0 at once instead of blocking; the watchdog turns a hang
    // into a failure.
    EXPECT_EQ(::SendMessage(nullptr, TBM_GETPOS, 0, 0), 0);
    EXPECT_EQ(::SendMessage(reinterpret_cast<HWND>(0x7777), TBM_GETPOS, 0, 0), 0);
    EXPECT_EQ(::GetDlgItem(nullptr, 1), nullptr);
    RECT rect{1, 2, 3, 4};
    // rect starts with non-zero values; only the failing return is checked.
    EXPECT_FALSE(::GetClientRect(reinterpret_cast<HWND>(0x7777), &rect));
}

}  // namespace
