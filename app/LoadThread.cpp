#include "app/LoadThread.h"

#include <exception>
#include <string>

#include "app/ImportedLightField.h"
#include "import/ImportLightField.h"
#include "lightfield/LightField.h"

CLoadThread::CLoadThread() : m_pLightField(nullptr) { m_bAutoDelete = FALSE; }

CLoadThread::~CLoadThread() { delete m_pLightField; }

BOOL CLoadThread::InitInstance() {
    // The whole work of the thread; FALSE: no Run follows.
    try {
        const std::string name(m_strPath.GetString());
        if (!name.empty() && IsImportablePath(name))
            m_pLightField = NewImportedLightField(name, m_progress);
        else
            m_pLightField = new CLightField(name, m_progress);
    } catch (const std::exception&) {
        // Out of memory, or of threads for the import: no light field, and
        // the program goes on.
        m_pLightField = new CLightField(std::string());
    }
    return FALSE;
}
