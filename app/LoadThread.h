#pragma once

#include "lightfield/LoadProgress.h"
#include "platform/Platform.h"

class CLightField;

// Loads a light field on a thread of its own, so that the user-interface
// thread stays free to show how far it has come and to take a Cancel. A
// light field file loads; a folder of views or an image is imported. A file
// that cannot be read, or one too large for memory, gives an empty light
// field.
//
// The caller sets m_strPath, owns the object (m_bAutoDelete is FALSE), and
// takes m_pLightField once m_hThread is signalled. m_progress may be read,
// and its cancel set, from any thread meanwhile.
class CLoadThread : public CWinThread {
public:
    CLoadThread();
    ~CLoadThread() override;  // deletes a light field nobody took

    BOOL InitInstance() override;

    CString m_strPath;
    LoadProgress m_progress;
    CLightField* m_pLightField;  // the result, once the thread has ended
};
