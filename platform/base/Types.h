#pragma once

// Plain types and handles of the window layer. No toolkit behind them: a
// handle is an opaque key that the layer looks up, never a pointer that a
// caller may follow, so a handle whose window or object has gone is simply
// not found.

#include <cstddef>
#include <cstdint>
#include <string>

typedef int BOOL;
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

typedef unsigned char BYTE;
typedef std::uint16_t WORD;
typedef std::uint32_t DWORD;
typedef std::int32_t LONG;
typedef unsigned int UINT;
typedef int INT;
typedef std::intptr_t INT_PTR;
typedef std::uintptr_t UINT_PTR;
typedef std::uintptr_t DWORD_PTR;
typedef std::uintptr_t WPARAM;
typedef std::intptr_t LPARAM;
typedef std::intptr_t LRESULT;
typedef char TCHAR;
typedef const char* LPCTSTR;
typedef const char* LPCSTR;
typedef void* LPVOID;

#define LOWORD(v) (static_cast<WORD>(static_cast<DWORD_PTR>(v) & 0xFFFF))
#define HIWORD(v) (static_cast<WORD>((static_cast<DWORD_PTR>(v) >> 16) & 0xFFFF))
#define MAKEWPARAM(lo, hi) \
    (static_cast<WPARAM>(  \
        static_cast<DWORD>((static_cast<WORD>(lo)) | (static_cast<DWORD>(static_cast<WORD>(hi)) << 16))))
#define MAKELPARAM(lo, hi) \
    (static_cast<LPARAM>(  \
        static_cast<DWORD>((static_cast<WORD>(lo)) | (static_cast<DWORD>(static_cast<WORD>(hi)) << 16))))

// Opaque handle types: each is a distinct pointer type so that the compiler
// keeps them apart; the layer maps the value to its record.
#define MIRELO_DECLARE_HANDLE(name) \
    struct name##__;                \
    typedef name##__* name
MIRELO_DECLARE_HANDLE(HWND);
MIRELO_DECLARE_HANDLE(HDC);
MIRELO_DECLARE_HANDLE(HGLRC);
MIRELO_DECLARE_HANDLE(HICON);
MIRELO_DECLARE_HANDLE(HMENU);
MIRELO_DECLARE_HANDLE(HINSTANCE);
MIRELO_DECLARE_HANDLE(HDROP);   // the files of one drop, for WM_DROPFILES
MIRELO_DECLARE_HANDLE(HACCEL);  // an accelerator table
#undef MIRELO_DECLARE_HANDLE
typedef HICON HCURSOR;  // a cursor and an icon share one kind of handle
typedef void* HANDLE;

struct POINT {
    LONG x = 0;
    LONG y = 0;
};
typedef POINT* LPPOINT;

struct SIZE {
    LONG cx = 0;
    LONG cy = 0;
};

struct RECT {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
};
typedef RECT* LPRECT;
typedef const RECT* LPCRECT;

// A point with a constructor.
class CPoint : public POINT {
public:
    CPoint() = default;
    CPoint(int initX, int initY) {
        x = initX;
        y = initY;
    }
    CPoint(const POINT& p) : POINT(p) {}
};

// A rectangle with its size at hand.
class CRect : public RECT {
public:
    CRect() = default;
    CRect(LONG l, LONG t, LONG r, LONG b) {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    CRect(const RECT& r) : RECT(r) {}
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    BOOL PtInRect(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom ? TRUE : FALSE; }
    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }
};

// A message as a window's thread receives it, for PreTranslateMessage.
struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;
    POINT pt;
};
typedef MSG* LPMSG;

// One entry of an accelerator table: a key with its modifiers (FVIRTKEY,
// FSHIFT, FCONTROL, FALT) and the command it sends.
struct ACCEL {
    BYTE fVirt;
    WORD key;
    WORD cmd;
};
typedef ACCEL* LPACCEL;

// What a painting handler gets from BeginPaint.
struct PAINTSTRUCT {
    HDC hdc = nullptr;
    BOOL fErase = FALSE;
    RECT rcPaint;
};

// The record handed to WM_CREATE.
struct CREATESTRUCT {
    LPVOID lpCreateParams = nullptr;
    HINSTANCE hInstance = nullptr;
    HMENU hMenu = nullptr;
    HWND hwndParent = nullptr;
    int cy = 0;
    int cx = 0;
    int y = 0;
    int x = 0;
    LONG style = 0;
    LPCTSTR lpszName = nullptr;
    LPCTSTR lpszClass = nullptr;
    DWORD dwExStyle = 0;
};
typedef CREATESTRUCT* LPCREATESTRUCT;

// A text string in UTF-8.
class CString {
public:
    CString() = default;
    CString(const char* text) : m_text(text ? text : "") {}
    CString(const std::string& text) : m_text(text) {}

    CString& operator=(const char* text) {
        m_text = text ? text : "";
        return *this;
    }
    CString& operator=(const std::string& text) {
        m_text = text;
        return *this;
    }

    // Loads a string of the program's string table; on a missing identifier
    // the string is left as it was and FALSE is returned.
    BOOL LoadString(UINT id);

    BOOL IsEmpty() const { return m_text.empty() ? TRUE : FALSE; }
    int GetLength() const { return static_cast<int>(m_text.size()); }
    void Empty() { m_text.clear(); }
    const char* GetString() const { return m_text.c_str(); }
    operator const char*() const { return m_text.c_str(); }
    const std::string& str() const { return m_text; }

    CString& operator+=(const CString& other) {
        m_text += other.m_text;
        return *this;
    }

    friend bool operator==(const CString& a, const CString& b) { return a.m_text == b.m_text; }
    friend bool operator==(const CString& a, const char* b) { return a.m_text == (b ? b : ""); }
    friend bool operator==(const char* a, const CString& b) { return b == a; }
    friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
    friend bool operator!=(const CString& a, const char* b) { return !(a == b); }
    friend bool operator!=(const char* a, const CString& b) { return !(b == a); }
    friend bool operator<(const CString& a, const CString& b) { return a.m_text < b.m_text; }

private:
    std::string m_text;
};
