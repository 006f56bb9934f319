#pragma once

// A table from opaque handle values to the records behind them, safe to use
// from any thread. Handle values only grow, so a handle whose record has been
// removed never finds another one.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace mirelo {

template <typename Handle, typename Record>
class HandleTable {
public:
    explicit HandleTable(std::uintptr_t first) : m_next(first) {}

    Handle Add(std::shared_ptr<Record> record) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_next += 0x10;
        const Handle handle = reinterpret_cast<Handle>(m_next);
        m_live[handle] = std::move(record);
        return handle;
    }

    std::shared_ptr<Record> Find(Handle handle) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_live.find(handle);
        return it == m_live.end() ? nullptr : it->second;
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
    std::map<Handle, std::shared_ptr<Record>> m_live;
    std::uintptr_t m_next;
};

}  // namespace mirelo
