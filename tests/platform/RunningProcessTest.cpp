// Whether the writer a lock, a note or a scratch file names still runs.
#include "platform/RunningProcess.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// A process that has ended; its number may be given to the next one, which
// must not be taken for it.
TEST(RunningProcess, AWriterRunsOnlyWhileItsNumberNamesTheSameProcess)
{
    const platform::ProcessMark me = platform::ProcessMark::Current();
    ASSERT_GT(me.started, 0u);
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ASSERT_GT(ended, 0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);

    const struct {
        const char* what;
        platform::ProcessMark mark;
        bool running;
    } cases[] = {
        {"this process", me, true},
        {"this process, start time unknown", {me.pid, 0}, true},
        {"another process now holding the number", {me.pid, me.started + 1}, false},
        {"an ended process", {static_cast<long>(ended), me.started}, false},
        {"no number", {0, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(platform::ProcessRunning(c.mark), c.running);
    }
    EXPECT_TRUE(platform::ProcessRunning(me.pid));
    EXPECT_FALSE(platform::ProcessRunning(static_cast<long>(ended)));
}

}  // namespace
