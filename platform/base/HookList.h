#pragma once

// A list of plain functions to call when something happens, so that a lower
// part of the layer can announce an event to a higher one without knowing it
// (the window layer announces a window's end, the thread layer a thread's
// end, and GL listens to both). Safe to use from any thread.

#include <algorithm>
#include <mutex>
#include <vector>

namespace mirelo {

template <typename... Args>
class HookList {
public:
    using Hook = void (*)(Args...);

    // Adds a hook once: adding it again changes nothing.
    void Add(Hook hook) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (std::find(m_hooks.begin(), m_hooks.end(), hook) == m_hooks.end()) m_hooks.push_back(hook);
    }

    // Calls every hook in the order added, without the lock held, so that a
    // hook may add hooks or announce in turn.
    void Announce(Args... args) const {
        std::vector<Hook> hooks;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            hooks = m_hooks;
        }
        for (Hook hook : hooks) hook(args...);
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Hook> m_hooks;
};

}  // namespace mirelo
