// SendMessage across threads: answered by the user-interface thread's event
// loop and from inside AnsweringWait; a window that has gone answers 0.
// Every test carries a watchdog, so a hang fails with a message.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "platform/Platform.h"
#include "platform/thread/ThreadQueue.h"
#include "res/resource.h"
#include "tests/platform/Watchdog.h"
#include "tests/platform/gui/GuiSupport.h"

namespace {

void SetSlider(CWnd& dialog, int id, int position) {
    CWnd* slider = dialog.GetDlgItem(id);
    slider->SendMessage(TBM_SETRANGEMIN, FALSE, 0);
    slider->SendMessage(TBM_SETRANGEMAX, FALSE, 100);
    slider->SendMessage(TBM_SETPOS, TRUE, position);
}

TEST(SendMessage, WorkerReadsAreAnsweredByTheModalLoop) {
    Watchdog watchdog(30, "cross-thread SendMessage was not answered by the modal loop");
    CTestDialog dialog(IDD_VIEWER_DIALOG);
    std::vector<LRESULT> answers;
    CTestThread worker;
    worker.m_bAutoDelete = FALSE;
    worker.run = [&] {
        // The worker reaches the controls through the dialog object, as the
        // render thread does.
        for (int i = 0; i < 300; ++i) {
            answers.push_back(dialog.GetDlgItem(IDC_FOCUS_SLIDER)->SendMessage(TBM_GETPOS));
            answers.push_back(::SendMessage(::GetDlgItem(dialog.GetSafeHwnd(), IDC_DOF_CHECK), BM_GETCHECK, 0, 0));
        }
        ::SendMessage(dialog.GetSafeHwnd(), WM_COMMAND, IDOK, 0);  // ends the dialog from this thread
        return 0;
    };
    dialog.onInit = [&](CTestDialog& d) {
        SetSlider(d, IDC_FOCUS_SLIDER, 42);
        d.GetDlgItem(IDC_DOF_CHECK)->SendMessage(BM_SETCHECK, BST_CHECKED, 0);
        ASSERT_TRUE(worker.CreateThread());
    };
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(AnsweringWait(worker.m_hThread), WAIT_OBJECT_0);
    ASSERT_EQ(answers.size(), 600u);
    for (std::size_t i = 0; i < answers.size(); i += 2) {
        ASSERT_EQ(answers[i], 42) << "read " << i;
        ASSERT_EQ(answers[i + 1], BST_CHECKED) << "read " << i + 1;
    }
}

TEST(SendMessage, AnsweringWaitAnswersAWorkerThatKeepsReading) {
    Watchdog watchdog(90, "AnsweringWait did not answer a worker that keeps sending TBM_GETPOS");
    CTestDialog dialog(IDD_VIEWER_DIALOG);
    int repetitions = 0;
    int wrongAnswers = 0;
    dialog.onInit = [&](CTestDialog& d) {
        SetSlider(d, IDC_TRANSLATE_X_SLIDER, 37);
        HWND slider = ::GetDlgItem(d.m_hWnd, IDC_TRANSLATE_X_SLIDER);
        std::mt19937 random(12345);
        // No event loop runs here: only the wait itself answers.
        for (int round = 0; round < 300; ++round) {
            std::atomic<bool> stop{false};
            std::atomic<int> reads{0};
            auto* worker = new CTestThread;
            worker->m_bAutoDelete = FALSE;
            worker->run = [&] {
                while (!stop) {
                    if (::SendMessage(slider, TBM_GETPOS, 0, 0) != 37) ++wrongAnswers;
                    ++reads;
                }
                return 0;
            };
            ASSERT_TRUE(worker->CreateThread());
            // Stop at a different moment each round: before the first read,
            // mid-read, or after many.
            const int pause = static_cast<int>(random() % 400);
            if (pause > 200) std::this_thread::sleep_for(std::chrono::microseconds(pause));
            stop = true;
            ASSERT_EQ(AnsweringWait(worker->m_hThread), WAIT_OBJECT_0);
            delete worker;
            ++repetitions;
        }
        d.EndDialog(IDOK);
    };
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(repetitions, 300);
    EXPECT_EQ(wrongAnswers, 0);
}

TEST(SendMessage, AWindowThatHasGoneAnswersZero) {
    Watchdog watchdog(30, "SendMessage to a window that has gone hung");
    CTestDialog dialog(IDD_VIEWER_DIALOG);
    HWND pending = nullptr;
    LRESULT pendingAnswer = -1;
    dialog.onInit = [&](CTestDialog& d) {
        SetSlider(d, IDC_DOF_SLIDER, 9);
        pending = ::GetDlgItem(d.m_hWnd, IDC_DOF_SLIDER);
        // A read is queued to this thread; the window goes before it is
        // answered. Nothing answers here until AnsweringWait, so once the read
        // is in this thread's queue it stays there while the window goes.
        const std::shared_ptr<mirelo::ThreadQueue> queue = mirelo::ThreadQueue::Current();
        EXPECT_EQ(queue->Waiting(), 0u);
        CTestThread worker;
        worker.m_bAutoDelete = FALSE;
        worker.run = [&] {
            pendingAnswer = ::SendMessage(pending, TBM_GETPOS, 0, 0);
            return 0;
        };
        ASSERT_TRUE(worker.CreateThread());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (queue->Waiting() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        EXPECT_EQ(queue->Waiting(), 1u) << "the worker's read never reached this thread's queue";
        EXPECT_TRUE(CWnd::FromHandle(pending)->DestroyWindow());
        EXPECT_EQ(AnsweringWait(worker.m_hThread), WAIT_OBJECT_0);
        d.EndDialog(IDOK);
    };
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(pendingAnswer, 0);
    EXPECT_FALSE(::IsWindow(pending));

    // After the dialog: its handles find nothing, from either thread.
    HWND dialogHandle = nullptr;
    CTestDialog second(IDD_VIEWER_DIALOG);
    second.onInit = [&](CTestDialog& d) {
        dialogHandle = d.m_hWnd;
        d.EndDialog(IDOK);
    };
    second.DoModal();
    EXPECT_EQ(::SendMessage(dialogHandle, WM_GETTEXTLENGTH, 0, 0), 0);
    LRESULT fromWorker = -1;
    CTestThread worker;
    worker.m_bAutoDelete = FALSE;
    worker.run = [&] {
        fromWorker = ::SendMessage(::GetDlgItem(dialogHandle, IDC_DOF_SLIDER), TBM_GETPOS, 0, 0) +
                     ::SendMessage(dialogHandle, WM_GETTEXTLENGTH, 0, 0);
        return 0;
    };
    ASSERT_TRUE(worker.CreateThread());
    EXPECT_EQ(WaitForSingleObject(worker.m_hThread, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(fromWorker, 0);
}

}  // namespace
