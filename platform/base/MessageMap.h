#pragma once

// Message maps: a table per class from message or command to handler,
// chained to the base class's table. The layer walks the chain from the
// object's own class upwards and calls the first entry that matches; a
// message that no table treats gets the window's default handling.

#include "platform/base/Messages.h"
#include "platform/base/Types.h"

class CCmdTarget;
class CObject;

// Run-time class information: the class's name, its base and, for classes
// with dynamic creation, a function that makes a new object.
struct CRuntimeClass {
    const char* m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;                   // 0xFFFF: no serialization
    CObject* (*m_pfnCreateObject)();  // nullptr: no dynamic creation
    const CRuntimeClass* m_pBaseClass;

    CObject* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
    BOOL IsDerivedFrom(const CRuntimeClass* base) const;
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name)               \
public:                                           \
    static const CRuntimeClass class##class_name; \
    const CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
    DECLARE_DYNAMIC(class_name)       \
    static CObject* CreateObject();

#define IMPLEMENT_DYNAMIC(class_name, base_class_name)                                                     \
    const CRuntimeClass class_name::class##class_name = {#class_name, sizeof(class_name), 0xFFFF, nullptr, \
                                                         RUNTIME_CLASS(base_class_name)};                  \
    const CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                                                            \
    CObject* class_name::CreateObject() { return new class_name; }                                                  \
    const CRuntimeClass class_name::class##class_name = {#class_name, sizeof(class_name), 0xFFFF,                   \
                                                         class_name::CreateObject, RUNTIME_CLASS(base_class_name)}; \
    const CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

// The root of the class tree: run-time class information and a virtual destructor.
class CObject {
public:
    static const CRuntimeClass classCObject;
    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const;
    BOOL IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }
};

// One entry: a window message, or WM_COMMAND with a command identifier,
// and the adapter that unpacks the parameters and calls the handler.
struct AFX_MSGMAP_ENTRY {
    UINT nMessage;
    UINT nID;  // command identifier for WM_COMMAND entries, else 0
    LRESULT (*pfn)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();  // nullptr at the root
    const AFX_MSGMAP_ENTRY* lpEntries;     // ends with an entry whose pfn is nullptr
};

// Finds the first entry for the message (or command) along the chain.
const AFX_MSGMAP_ENTRY* AfxFindMessageEntry(const AFX_MSGMAP* map, UINT message, UINT id);

// Anything that has a message map: windows, threads, the application.
class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    virtual const AFX_MSGMAP* GetMessageMap() const;
    static const AFX_MSGMAP* GetThisMessageMap();

    // Runs the handler of a command from this object's map; TRUE when one ran.
    virtual BOOL OnCmdMsg(UINT nID);
};

#define DECLARE_MESSAGE_MAP()                     \
public:                                           \
    static const AFX_MSGMAP* GetThisMessageMap(); \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                        \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {                                 \
        typedef theClass ThisClass;                                                   \
        static_assert(sizeof(ThisClass) > 0, "a complete class");                     \
        typedef baseClass TheBaseClass;                                               \
        static const AFX_MSGMAP_ENTRY entries[] = {
#define END_MESSAGE_MAP()                                                                 \
    { 0, 0, nullptr }                                                                     \
    }                                                                                     \
    ;                                                                                     \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &entries[0]}; \
    return &messageMap;                                                                   \
    }

// Entries. Each adapter is a captureless lambda inside the class's own map
// function, so it may call protected handlers.
#define MIRELO_MSG_ENTRY(message, id, body)                                         \
    {message, id, [](CCmdTarget* target, WPARAM wParam, LPARAM lParam) -> LRESULT { \
         ThisClass* self = static_cast<ThisClass*>(target);                         \
         (void)self;                                                                \
         (void)wParam;                                                              \
         (void)lParam;                                                              \
         body                                                                       \
     }},

#define ON_COMMAND(id, memberFxn) MIRELO_MSG_ENTRY(WM_COMMAND, static_cast<UINT>(id), self->memberFxn(); return 0;)
#define ON_WM_CREATE() MIRELO_MSG_ENTRY(WM_CREATE, 0, return self->OnCreate(reinterpret_cast<LPCREATESTRUCT>(lParam));)
#define ON_WM_DESTROY() MIRELO_MSG_ENTRY(WM_DESTROY, 0, self->OnDestroy(); return 0;)
#define ON_WM_PAINT() MIRELO_MSG_ENTRY(WM_PAINT, 0, self->OnPaint(); return 0;)
#define ON_WM_SYSCOMMAND() \
    MIRELO_MSG_ENTRY(WM_SYSCOMMAND, 0, self->OnSysCommand(static_cast<UINT>(wParam), lParam); return 0;)
#define ON_WM_QUERYDRAGICON() \
    MIRELO_MSG_ENTRY(WM_QUERYDRAGICON, 0, return reinterpret_cast<LRESULT>(self->OnQueryDragIcon());)
#define ON_WM_CLOSE() MIRELO_MSG_ENTRY(WM_CLOSE, 0, self->OnClose(); return 0;)
#define ON_WM_TIMER() MIRELO_MSG_ENTRY(WM_TIMER, 0, self->OnTimer(static_cast<UINT_PTR>(wParam)); return 0;)
#define MIRELO_MOUSE_ENTRY(message, memberFxn)                                                                       \
    MIRELO_MSG_ENTRY(message, 0,                                                                                     \
                     self->memberFxn(static_cast<UINT>(wParam), CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))); \
                     return 0;)
#define ON_WM_LBUTTONDOWN() MIRELO_MOUSE_ENTRY(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() MIRELO_MOUSE_ENTRY(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_MOUSEMOVE() MIRELO_MOUSE_ENTRY(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_MOUSEWHEEL()                                                                                  \
    MIRELO_MSG_ENTRY(WM_MOUSEWHEEL, 0,                                                                      \
                     return self->OnMouseWheel(GET_KEYSTATE_WPARAM(wParam), GET_WHEEL_DELTA_WPARAM(wParam), \
                                               CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));)
#define ON_WM_CAPTURECHANGED()                                                                                       \
    MIRELO_MSG_ENTRY(WM_CAPTURECHANGED, 0, self->OnCaptureChanged(CWnd::FromHandle(reinterpret_cast<HWND>(lParam))); \
                     return 0;)
#define ON_WM_DROPFILES() \
    MIRELO_MSG_ENTRY(WM_DROPFILES, 0, self->OnDropFiles(reinterpret_cast<HDROP>(wParam)); return 0;)
// A handler for any message: LRESULT memberFxn(WPARAM, LPARAM).
#define ON_MESSAGE(message, memberFxn) MIRELO_MSG_ENTRY(message, 0, return self->memberFxn(wParam, lParam);)
