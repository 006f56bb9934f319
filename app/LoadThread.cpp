#include "app/LoadThread.h"

#include <exception>
#include <new>

#include "app/ImportedLightField.h"
#include "import/ImportLightField.h"
#include "lightfield/LightField.h"

namespace {

// A light field file: the light field, or nothing with the reason in error.
std::unique_ptr<CLightField> LoadFile(const std::string& path, LoadProgress& progress, std::string& error) {
    LightFieldLoadReport report;
    std::unique_ptr<CLightField> lightField(new CLightField(path, progress, report));
    if (progress.Cancelled()) return nullptr;
    switch (report.problem) {
    case LightFieldProblem::None:
    case LightFieldProblem::ShortSamples: break;  // what the file holds, the rest black
    default: error = report.message; return nullptr;
    }
    if (lightField->sampleCount == 0) {
        error = path + " holds no light field samples: a count is zero";
        return nullptr;
    }
    return lightField;
}

}  // namespace

CLoadThread::CLoadThread() : m_bLayoutUnknown(false) { m_bAutoDelete = FALSE; }

CLoadThread::~CLoadThread() = default;

BOOL CLoadThread::InitInstance() {
    // The whole work of the thread; FALSE: no Run follows.
    const std::vector<std::string>& paths = m_source.paths;
    try {
        if (paths.size() == 1 && !IsImportablePath(paths[0])) {
            m_pLightField = LoadFile(paths[0], m_progress, m_strError);
        } else {
            ImportOutcome imported = ImportViewerLightField(paths, m_source.options, m_progress);
            m_pLightField = std::move(imported.lightField);
            m_strError = imported.error;
            m_bLayoutUnknown = imported.layoutUnknown;
        }
    } catch (const std::bad_alloc&) {
        m_pLightField.reset();
        m_strError = "not enough memory to load " + (paths.empty() ? std::string() : paths[0]);
    } catch (const std::exception& e) {
        // Out of threads for the import, say: no light field, and the
        // program goes on.
        m_pLightField.reset();
        m_strError = "cannot load " + (paths.empty() ? std::string() : paths[0]) + ": " + e.what();
    }
    return FALSE;
}
