// Window timers: WM_TIMER to a window at an interval, on its own thread.

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <map>
#include <utility>

#include "platform/window/detail/WindowRecord.h"

namespace mirelo {

namespace {

// The timers of the calling thread's windows. A timer is a child of its
// window's widget, so it goes with the window.
std::map<std::pair<HWND, UINT_PTR>, QPointer<QTimer>>& Timers() {
    thread_local std::map<std::pair<HWND, UINT_PTR>, QPointer<QTimer>> timers;
    return timers;
}

}  // namespace

}  // namespace mirelo

UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, void*) {
    std::shared_ptr<mirelo::WindowRecord> record = mirelo::OwnedRecord(hWnd);
    if (!record || !record->widget) return 0;
    // Forget the timers of windows that have gone.
    auto& timers = mirelo::Timers();
    for (auto it = timers.begin(); it != timers.end();) it = it->second ? std::next(it) : timers.erase(it);
    QPointer<QTimer>& timer = timers[{hWnd, nIDEvent}];
    if (!timer) {
        timer = new QTimer(record->widget);
        QObject::connect(timer, &QTimer::timeout, [hWnd, nIDEvent] { ::SendMessage(hWnd, WM_TIMER, nIDEvent, 0); });
    }
    timer->start(static_cast<int>(std::clamp<UINT>(uElapse, 10, 0x7FFFFFFF)));  // as Windows: at least 10 ms
    return nIDEvent != 0 ? nIDEvent : 1;
}

BOOL KillTimer(HWND hWnd, UINT_PTR nIDEvent) {
    auto& timers = mirelo::Timers();
    auto it = timers.find({hWnd, nIDEvent});
    if (it == timers.end()) return FALSE;
    const bool live = !it->second.isNull();
    delete it->second.data();
    timers.erase(it);
    return live ? TRUE : FALSE;
}

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, void* lpfnTimer) {
    return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }

void CWnd::OnTimer(UINT_PTR) { Default(); }
