// Large blocks asked for in huge pages: filling one takes a few page faults
// rather than one per 4 KB page, where the system gives huge pages.
#include "platform/HugePages.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace {

long PageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

}  // namespace

TEST(HugePages, LargeBlocksFillInFewFaults)
{
    std::ifstream policy("/sys/kernel/mm/transparent_hugepage/enabled");
    const std::string modes((std::istreambuf_iterator<char>(policy)), std::istreambuf_iterator<char>());
    if (modes.empty() || modes.find("[never]") != std::string::npos)
        GTEST_SKIP() << "the system gives no huge pages";
    // 16 MB less a little: 4,096 pages of 4 KB, eight huge pages.
    constexpr std::size_t kBytes = (std::size_t{16} << 20) - 1000;
    struct Case {
        const char* what;
        std::function<void()> fill;
    };
    const Case cases[] = {
        {"a mapping of its own",
         [] {
             void* p = platform::MapHuge(kBytes);
             ASSERT_NE(p, nullptr);
             EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % platform::kHugePageBytes, 0u);
             std::memset(p, 7, kBytes);
             platform::UnmapHuge(p, kBytes);
         }},
        {"a vector of the allocator",
         [] {
             platform::HugePageVector<std::uint64_t> v(kBytes / 8, 7);
             EXPECT_EQ(v.back(), 7u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const long before = PageFaults();
        c.fill();
        // Under half the small pages' faults (the address sanitizer's
        // shadow of the block takes some of its own).
        EXPECT_LT(PageFaults() - before, 2048);
    }
    // A small vector of the allocator is an ordinary one.
    platform::HugePageVector<int> small{1, 2, 3};
    small.push_back(4);
    EXPECT_EQ(small.size(), 4u);
}
