#pragma once

// Threads: CWinThread and the waits on its handle.

#include <atomic>

#include "platform/base/MessageMap.h"
#include "platform/base/Types.h"

class CWnd;

// Thread priorities, numbered as Win32 numbers them. The system's niceness
// for each: IDLE and LOWEST 19, BELOW_NORMAL 10, NORMAL 0, ABOVE_NORMAL -5,
// HIGHEST -10, TIME_CRITICAL -20 (the raised ones need the privilege).
#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15

class CWinThread : public CCmdTarget {
    DECLARE_DYNAMIC(CWinThread)
    DECLARE_MESSAGE_MAP()
public:
    CWinThread();
    ~CWinThread() override;  // closes m_hThread

    // Starts the thread at once: the new thread runs InitInstance, then Run if
    // that gave TRUE, else ExitInstance. Returns non-zero once the thread has
    // started, 0 when it could not be started (the object stays the caller's).
    // The flags, stack size and security attributes are accepted and ignored.
    BOOL CreateThread(DWORD dwCreateFlags = 0, UINT nStackSize = 0, void* lpSecurityAttrs = nullptr);

    // Sets the running thread's priority, which threads it starts from then
    // on inherit. FALSE when it has ended, or the system refuses (a raised
    // priority without the privilege).
    BOOL SetThreadPriority(int nPriority);
    // Names the running thread as the system lists it (ps, top; at most 15
    // bytes are kept), which threads it starts from then on inherit. FALSE
    // when it has ended.
    BOOL SetThreadName(const char* name);

    virtual BOOL InitInstance();
    // The base Run has no message loop of its own (a worker owns no windows):
    // it calls ExitInstance and returns its result.
    virtual int Run();
    virtual int ExitInstance();

    BOOL m_bAutoDelete = TRUE;   // delete the object when the thread ends
    HANDLE m_hThread = nullptr;  // signalled once the thread has ended
    DWORD m_nThreadID = 0;
    CWnd* m_pMainWnd = nullptr;
};

// The CWinThread object running on the calling thread, or nullptr.
CWinThread* AfxGetThread();

// Waits with no time limit until the handle is signalled, answering the
// messages that other threads send to the calling thread's windows
// meanwhile. WAIT_OBJECT_0 once signalled, WAIT_FAILED for an unknown handle.
DWORD AnsweringWait(HANDLE hHandle);

// A plain wait that answers nothing; WAIT_TIMEOUT after the given milliseconds.
DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
BOOL GetExitCodeThread(HANDLE hThread, DWORD* lpExitCode);
BOOL CloseHandle(HANDLE hObject);
