#include "platform/thread/Thread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <new>
#include <thread>
#include <vector>

#include "platform/base/HandleTable.h"
#include "platform/thread/ThreadEnd.h"
#include "platform/thread/ThreadQueue.h"

namespace mirelo {

namespace {

// A waitable object: the handle of a thread, signalled once it has ended.
struct ThreadHandle {
    std::thread thread;
    pid_t systemId = 0;  // the system's number of the thread, set before CreateThread returns
    std::atomic<bool> signalled{false};
    DWORD exitCode = 0;
    std::mutex mutex;
    std::condition_variable ended;  // for plain waits
    std::vector<std::weak_ptr<ThreadQueue>> answeringWaiters;

    void Signal(DWORD code) {
        std::vector<std::weak_ptr<ThreadQueue>> waiters;
        {
            std::lock_guard<std::mutex> lock(mutex);
            exitCode = code;
            signalled = true;
            waiters = answeringWaiters;
        }
        ended.notify_all();
        // Each answering waiter tests the flag under its queue's lock, so waking
        // it through that lock cannot be missed.
        for (auto& weak : waiters)
            if (auto queue = weak.lock()) queue->Wake();
    }
};

HandleTable<HANDLE, ThreadHandle>& Handles() {
    static HandleTable<HANDLE, ThreadHandle> table;
    return table;
}

std::shared_ptr<ThreadHandle> FindHandle(HANDLE h) { return Handles().Find(h); }

thread_local CWinThread* t_thread = nullptr;

}  // namespace

ThreadEndHooks& ThreadEnding() {
    static ThreadEndHooks hooks;
    return hooks;
}

}  // namespace mirelo

using namespace mirelo;

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)

BEGIN_MESSAGE_MAP(CWinThread, CCmdTarget)
END_MESSAGE_MAP()

CWinThread::CWinThread() = default;

CWinThread::~CWinThread() {
    if (m_hThread) CloseHandle(m_hThread);
    m_hThread = nullptr;
}

BOOL CWinThread::InitInstance() { return FALSE; }
int CWinThread::Run() { return ExitInstance(); }
int CWinThread::ExitInstance() { return 0; }

BOOL CWinThread::CreateThread(DWORD, UINT, void*) {
    if (m_hThread) return FALSE;
    // At a limit on threads or on memory the thread does not start, and
    // the caller is told so.
    std::shared_ptr<ThreadHandle> handle;
    std::shared_ptr<std::promise<void>> go;
    std::future<void> startedSignal;
    std::thread thread;
    try {
        handle = std::make_shared<ThreadHandle>();
        // Shared, so neither side can outlive the other's use of them.
        go = std::make_shared<std::promise<void>>();
        auto started = std::make_shared<std::promise<void>>();
        std::shared_future<void> goSignal = go->get_future().share();
        startedSignal = started->get_future();
        thread = std::thread([this, handle, goSignal, started] {
            // Wait until the creator has stored the handle, then report the start.
            goSignal.wait();
            handle->systemId = static_cast<pid_t>(::syscall(SYS_gettid));
            t_thread = this;
            started->set_value();
            const int code = InitInstance() ? Run() : ExitInstance();
            // Nothing of this thread's may outlive it: what other parts of
            // the layer hold for it (its current context) and its queue of
            // sent messages.
            ThreadEnding().Announce();
            ThreadQueue::Current()->Close();
            t_thread = nullptr;
            if (m_bAutoDelete) delete this;
            handle->Signal(static_cast<DWORD>(code));
        });
    } catch (const std::system_error&) {
        return FALSE;
    } catch (const std::bad_alloc&) {
        return FALSE;
    }

    handle->thread = std::move(thread);
    m_hThread = Handles().Add(handle);
    m_nThreadID = static_cast<DWORD>(std::hash<std::thread::id>()(handle->thread.get_id()));
    go->set_value();
    startedSignal.wait();
    return TRUE;
}

BOOL CWinThread::SetThreadPriority(int nPriority) {
    int nice = 0;
    switch (nPriority) {
    case THREAD_PRIORITY_IDLE:
    case THREAD_PRIORITY_LOWEST: nice = 19; break;
    case THREAD_PRIORITY_BELOW_NORMAL: nice = 10; break;
    case THREAD_PRIORITY_NORMAL: nice = 0; break;
    case THREAD_PRIORITY_ABOVE_NORMAL: nice = -5; break;
    case THREAD_PRIORITY_HIGHEST: nice = -10; break;
    case THREAD_PRIORITY_TIME_CRITICAL: nice = -20; break;
    default: return FALSE;
    }
    std::shared_ptr<ThreadHandle> handle = FindHandle(m_hThread);
    if (!handle) return FALSE;
    // Under the handle's lock the thread cannot signal its end, so its
    // number still names it.
    std::lock_guard<std::mutex> lock(handle->mutex);
    if (handle->signalled) return FALSE;
    return ::setpriority(PRIO_PROCESS, static_cast<id_t>(handle->systemId), nice) == 0 ? TRUE : FALSE;
}

BOOL CWinThread::SetThreadName(const char* name) {
    std::shared_ptr<ThreadHandle> handle = FindHandle(m_hThread);
    if (!handle || name == nullptr) return FALSE;
    char kept[16] = {};
    for (std::size_t i = 0; i + 1 < sizeof kept && name[i] != '\0'; ++i) kept[i] = name[i];
    std::lock_guard<std::mutex> lock(handle->mutex);
    if (handle->signalled) return FALSE;
    return ::pthread_setname_np(handle->thread.native_handle(), kept) == 0 ? TRUE : FALSE;
}

CWinThread* AfxGetThread() { return t_thread; }

DWORD AnsweringWait(HANDLE hHandle) {
    std::shared_ptr<ThreadHandle> handle = FindHandle(hHandle);
    if (!handle) return WAIT_FAILED;
    std::shared_ptr<ThreadQueue> queue = ThreadQueue::Current();
    {
        std::lock_guard<std::mutex> lock(handle->mutex);
        handle->answeringWaiters.push_back(queue);
    }
    queue->WaitAnswering([&] { return handle->signalled.load(); });
    {
        std::lock_guard<std::mutex> lock(handle->mutex);
        auto& waiters = handle->answeringWaiters;
        for (auto it = waiters.begin(); it != waiters.end(); ++it)
            if (it->lock() == queue) {
                waiters.erase(it);
                break;
            }
    }
    return WAIT_OBJECT_0;
}

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
    std::shared_ptr<ThreadHandle> handle = FindHandle(hHandle);
    if (!handle) return WAIT_FAILED;
    std::unique_lock<std::mutex> lock(handle->mutex);
    auto done = [&] { return handle->signalled.load(); };
    if (dwMilliseconds == INFINITE) {
        handle->ended.wait(lock, done);
        return WAIT_OBJECT_0;
    }
    return handle->ended.wait_for(lock, std::chrono::milliseconds(dwMilliseconds), done) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

BOOL GetExitCodeThread(HANDLE hThread, DWORD* lpExitCode) {
    std::shared_ptr<ThreadHandle> handle = FindHandle(hThread);
    if (!handle || !lpExitCode) return FALSE;
    std::lock_guard<std::mutex> lock(handle->mutex);
    *lpExitCode = handle->signalled ? handle->exitCode : 259;  // 259: still active
    return TRUE;
}

BOOL CloseHandle(HANDLE hObject) {
    std::shared_ptr<ThreadHandle> handle = Handles().Remove(hObject);
    if (!handle) return FALSE;
    // A thread that has ended is joined; one that runs on (or closes its
    // own handle) goes on alone.
    if (handle->thread.joinable()) {
        if (handle->signalled && handle->thread.get_id() != std::this_thread::get_id())
            handle->thread.join();
        else
            handle->thread.detach();
    }
    return TRUE;
}
