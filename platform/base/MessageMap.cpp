/*
 * Gives CObject and CCmdTarget their run-time class records and a root message map, and resolves
 * commands by walking map chains. IsDerivedFrom follows m_pBaseClass links up to the root;
 * AfxFindMessageEntry scans each map's entries up to the terminator, then moves to the base map.
 */
#include "platform/base/MessageMap.h"

const CRuntimeClass CObject::classCObject = {"CObject", sizeof(CObject), 0xFFFF, nullptr, nullptr};
const CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
        if (c == base) return TRUE;
    return FALSE;
}

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    // The root map holds only the terminator, and its null pfnGetBaseMap ends every chain walk
    // here.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, nullptr}};
    static const AFX_MSGMAP messageMap = {nullptr, &entries[0]};
    return &messageMap;
}

const AFX_MSGMAP_ENTRY* AfxFindMessageEntry(const AFX_MSGMAP* map, UINT message, UINT id) {
    // Only WM_COMMAND entries are told apart by id; any other message matches on the message
    // alone.
    for (; map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e)
            if (e->nMessage == message && (message != WM_COMMAND || e->nID == id)) return e;
    return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID) {
    const AFX_MSGMAP_ENTRY* entry = AfxFindMessageEntry(GetMessageMap(), WM_COMMAND, nID);
    if (!entry) return FALSE;
    // Commands pass no parameters, so the adapter gets zero for both.
    entry->pfn(this, 0, 0);
    return TRUE;
}
