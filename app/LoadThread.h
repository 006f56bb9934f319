#pragma once

#include <memory>
#include <string>

#include "app/LightFieldSource.h"
#include "lightfield/LoadProgress.h"
#include "platform/Platform.h"

class CLightField;

// Loads a light field on a thread of its own, so that the user-interface
// thread stays free to show how far it has come and to take a Cancel. A
// light field file loads; a folder of views, an image or several views
// chosen together are imported.
//
// The caller sets m_source and m_strPath, owns the object (m_bAutoDelete is
// FALSE), and takes the results once m_hThread is signalled. m_progress may
// be read, and its cancel set, from any thread meanwhile.
class CLoadThread : public CWinThread {
public:
    CLoadThread();
    ~CLoadThread() override;

    BOOL InitInstance() override;

    LightFieldSource m_source;  // what to load
    CString m_strPath;          // what the loading window names
    LoadProgress m_progress;

    // The results, once the thread has ended.
    std::unique_ptr<CLightField> m_pLightField;  // null when the load failed
    std::string m_strError;                      // why it failed, in the tools' words
    bool m_bLayoutUnknown;                       // an image or folder whose layout must be given
};
