#include "app/DisparityMapThread.h"

#include <exception>
#include <new>

#include "app/BandedDisparityMap.h"
#include "lightfield/LightField.h"

CDisparityMapThread::CDisparityMapThread() : m_pLightField(nullptr), m_bStop(false), m_bFinished(false) {
    m_bAutoDelete = FALSE;
}

CDisparityMapThread::~CDisparityMapThread() = default;

BOOL CDisparityMapThread::InitInstance() {
    // The whole work of the thread, and of the workers it starts, which
    // inherit its priority and name; FALSE: no Run follows. Out of memory
    // or threads, there is no map, and clicks go on with the sweep.
    SetThreadPriority(THREAD_PRIORITY_LOWEST);
    SetThreadName("mirelo-depth");
    try {
        if (std::optional<DisparityMap> map = BandedDisparityMap(*m_pLightField, m_range, m_bStop))
            m_pMap = std::make_unique<DisparityMap>(std::move(*map));
    } catch (const std::bad_alloc&) {
        m_pMap.reset();
    } catch (const std::exception&) {
        m_pMap.reset();
    }
    // A light field handed over goes now, with the map nobody will read.
    std::unique_ptr<CLightField> retired;
    {
        std::lock_guard<std::mutex> lock(m_retireMutex);
        m_bFinished = true;
        retired = std::move(m_pRetiredLightField);
    }
    if (retired) m_pMap.reset();
    return FALSE;
}

BOOL CDisparityMapThread::Retire(CLightField* pLightField) {
    std::lock_guard<std::mutex> lock(m_retireMutex);
    if (m_bFinished) return FALSE;
    m_pRetiredLightField.reset(pLightField);
    return TRUE;
}
