#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "analysis/DisparityMap.h"
#include "platform/Platform.h"

class CLightField;

// Makes the disparity map of the light field's centre view on a thread of
// its own, for clicks on the view to focus by, over the disparities the
// Focal Distance positions focus (BandedDisparityMap.h). The viewer starts
// it at low priority once the view shows its first frame.
//
// The caller sets m_pLightField and m_range, owns the object (m_bAutoDelete
// is FALSE) and keeps the light field until the thread has ended, unless it
// hands it over with Retire. m_bStop
// ends the work at the next band. Once m_hThread is signalled, m_pMap holds
// the map, or nothing when it was stopped, found no parallax or ran out of
// memory (then clicks focus by a sweep about the point instead).
class CDisparityMapThread : public CWinThread {
public:
    CDisparityMapThread();
    ~CDisparityMapThread() override;

    BOOL InitInstance() override;

    const CLightField* m_pLightField;  // read only
    DisparityRange m_range;            // the disparities to search
    std::atomic<bool> m_bStop;         // set by the user-interface thread

    std::unique_ptr<DisparityMap> m_pMap;  // the result, once the thread has ended

    // Hands the light field over to the thread, when the viewer goes on to
    // another before the thread has ended: the thread frees it (and its
    // map) as it ends, so that the memory goes with the thread. FALSE when
    // the thread has finished its work already: the caller keeps it.
    BOOL Retire(CLightField* pLightField);

private:
    std::mutex m_retireMutex;
    bool m_bFinished;                                   // the work is done; under m_retireMutex
    std::unique_ptr<CLightField> m_pRetiredLightField;  // handed over; under m_retireMutex
};
