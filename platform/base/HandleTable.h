#pragma once

// The one scheme for every kind of handle the layer hands out (windows,
// device contexts, rendering contexts, threads, icons, menus): a table from
// opaque handle values to the records behind them, safe to use from any
// thread. All tables draw their values from one counter that only grows, so
// a handle is never reused and a handle of one kind never finds a record of
// another kind.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace mirelo {

// The next handle value, unique across every table of the process.
inline std::uintptr_t NextHandleValue() {
    static std::atomic<std::uintptr_t> next{0x1000};
    return next.fetch_add(0x10) + 0x10;
}

template <typename Handle, typename Record>
class HandleTable {
public:
    Handle Add(std::shared_ptr<Record> record) {
        const Handle handle = reinterpret_cast<Handle>(NextHandleValue());
        std::lock_guard<std::mutex> lock(m_mutex);
        m_live[handle] = std::move(record);
        return handle;
    }

    std::shared_ptr<Record> Find(Handle handle) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_live.find(handle);
        return it == m_live.end() ? nullptr : it->second;
    }

    // The first handle, in the order handles were given out, whose record
    // matches; matches(record) runs under the table's lock.
    template <typename Predicate>
    Handle FindIf(Predicate matches) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& [handle, record] : m_live)
            if (matches(*record)) return handle;
        return nullptr;
    }

    // Every matching handle, in the order they were given out.
    template <typename Predicate>
    std::vector<Handle> FindAll(Predicate matches) const {
        std::vector<Handle> found;
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& [handle, record] : m_live)
            if (matches(*record)) found.push_back(handle);
        return found;
    }

    // Removes the handle's record if removable(record) says so, in one step
    // under the lock; returns the removed record, or null.
    template <typename Predicate>
    std::shared_ptr<Record> RemoveIf(Handle handle, Predicate removable) {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_live.find(handle);
        if (it == m_live.end() || !removable(*it->second)) return nullptr;
        std::shared_ptr<Record> record = std::move(it->second);
        m_live.erase(it);
        return record;
    }

    std::shared_ptr<Record> Remove(Handle handle) {
        return RemoveIf(handle, [](const Record&) { return true; });
    }

private:
    mutable std::mutex m_mutex;
    std::map<Handle, std::shared_ptr<Record>> m_live;  // ordered by value: the order handles were given out
};

}  // namespace mirelo
