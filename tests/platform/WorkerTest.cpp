/*
 * Checks how a background task hands results, exceptions and late calls to the UI thread. Queued
 * calls run only while a test pumps the event loop, so each test starts its task first and pumps
 * afterwards. Flags the task writes directly are atomic.
 */
#include "platform/Worker.h"
#include "support/WxTestUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

using namespace std::chrono_literals;

TEST(Worker, ResultsComeBackOnTheUiThread)
{
    platform::Worker worker;
    std::atomic<int> progress{0};
    int result = 0;
    bool onUi = false;
    worker.Start([&](platform::Worker& self) {
        int sum = 0;
        for (int i = 1; i <= 100; ++i) {
            sum += i;
            progress = i;
        }
        // The sum is copied because the task's locals may be gone when this runs.
        self.CallAfter([&, sum] {
            result = sum;
            onUi = platform::IsUiThread();
        });
    });
    // Zero means not delivered yet; the full sum is 100 * 101 / 2 = 5050.
    EXPECT_TRUE(testsupport::RunEventLoopUntil([&] { return result != 0; }));
    EXPECT_EQ(result, 5050);
    EXPECT_TRUE(onUi);
    EXPECT_EQ(progress.load(), 100);
}

TEST(Worker, AFailureReachesTheUiThread)
{
    platform::Worker worker;
    std::string failure;
    worker.OnFailure([&](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            failure = e.what();
        }
    });
    worker.Start([](platform::Worker&) { throw std::runtime_error("disk full"); });
    EXPECT_TRUE(testsupport::RunEventLoopUntil([&] { return !failure.empty(); }));
    EXPECT_EQ(failure, "disk full");
}

TEST(Worker, CallsPostedForADestroyedOwnerAreDropped)
{
    std::atomic<bool> posted{false};
    bool called = false;
    {
        platform::Worker worker;
        worker.Start([&](platform::Worker& self) {
            self.CallAfter([&] { called = true; });
            // Set after the post, so the owner cannot be destroyed before the call is queued.
            posted = true;
            while (!self.StopRequested())
                std::this_thread::sleep_for(1ms);
        });
        while (!posted)
            std::this_thread::sleep_for(1ms);
    }  // asks the task to stop and waits for it
    // Gives a call that was wrongly kept the chance to run and set the flag.
    testsupport::RunEventLoopFor(100ms);
    EXPECT_FALSE(called);
}
