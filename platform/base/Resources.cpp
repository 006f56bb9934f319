/*
 * Keeps a list of registered resource tables and answers lookups by identifier across them.
 * Registration and every lookup take the same lock. FindInTables runs a per-kind search over each
 * table in registration order and returns the first hit, so an earlier table shadows a later one
 * holding the same identifier.
 */
#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/base/DialogTemplate.h"

namespace {

struct Registry {
    std::mutex mutex;
    std::vector<const ResourceTable*> tables;
};

Registry& Tables() {
    static Registry registry;  // built on first use, so registration may run during static initialisation
    return registry;
}

template <typename Found, typename Search>
const Found* FindInTables(Search search) {
    Registry& registry = Tables();
    std::lock_guard<std::mutex> lock(registry.mutex);
    for (const ResourceTable* table : registry.tables)
        if (const Found* found = search(*table)) return found;
    return nullptr;
}

}  // namespace

void AfxRegisterResources(const ResourceTable& table) {
    Registry& registry = Tables();
    std::lock_guard<std::mutex> lock(registry.mutex);
    // Tables are compared by address: the same object registered again is ignored, but a separate
    // copy with equal contents is added.
    if (std::find(registry.tables.begin(), registry.tables.end(), &table) == registry.tables.end())
        registry.tables.push_back(&table);
}

const DialogTemplate* AfxFindDialogTemplate(UINT id) {
    return FindInTables<DialogTemplate>([id](const ResourceTable& t) -> const DialogTemplate* {
        for (std::size_t i = 0; i < t.dialogCount; ++i)
            if (t.dialogs[i] && t.dialogs[i]->id == id) return t.dialogs[i];
        return nullptr;
    });
}

const StringResource* AfxFindString(UINT id) {
    return FindInTables<StringResource>([id](const ResourceTable& t) -> const StringResource* {
        for (std::size_t i = 0; i < t.stringCount; ++i)
            if (t.strings[i].id == id) return &t.strings[i];
        return nullptr;
    });
}

const IconResource* AfxFindIconResource(UINT id) {
    return FindInTables<IconResource>([id](const ResourceTable& t) -> const IconResource* {
        for (std::size_t i = 0; i < t.iconCount; ++i)
            if (t.icons[i].id == id && t.icons[i].size > 0) return &t.icons[i];
        return nullptr;
    });
}

const VersionInfo* AfxGetVersionInfo() {
    // The first table whose version pointer is non-null supplies the record.
    return FindInTables<VersionInfo>([](const ResourceTable& t) { return t.version; });
}

BOOL CString::LoadString(UINT id) {
    const StringResource* resource = AfxFindString(id);
    // An entry with null text fails like an unknown identifier, and m_text is left unchanged.
    if (!resource || !resource->text) return FALSE;
    m_text = resource->text;
    return TRUE;
}
