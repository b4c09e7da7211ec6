#include "platform/CrtRandom.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

std::vector<int> draws(int n)
{
    std::vector<int> out;
    for (int i = 0; i < n; ++i) out.push_back(platform::crtRand());
    return out;
}

// Worked by hand from x = x * 214013 + 2531011 (mod 2^32), value (x >> 16) & 0x7FFF.
// Seed 1: x1 = 214013 + 2531011 = 2745024, >> 16 = 41; x2 = 2745024 * 214013 +
// 2531011 = 587473352323 = 3357800067 mod 2^32, >> 16 = 51235, & 0x7FFF = 18467.
TEST(CrtRandom, SeedOneGivesTheRuntimeSequence)
{
    platform::crtSrand(1);
    EXPECT_EQ(draws(5), (std::vector<int>{41, 18467, 6334, 26500, 19169}));
}

TEST(CrtRandom, SeedOfThePrograms)
{
    platform::crtSrand(27493);
    EXPECT_EQ(draws(5), (std::vector<int>{24283, 11832, 1352, 21969, 13177}));
}

TEST(CrtRandom, ReseedingRestartsAndValuesStayIn15Bits)
{
    platform::crtSrand(12345);
    const std::vector<int> first = draws(1000);
    for (int v : first) {
        EXPECT_GE(v, 0);
        EXPECT_LE(v, platform::CRT_RAND_MAX);
    }
    platform::crtSrand(12345);
    EXPECT_EQ(draws(1000), first);
}

// Each thread has its own state: one that starts draws the sequence of seed 1
// whatever another has seeded, and two threads drawing at once each get the
// whole sequence of their own seed, as if alone (and, the state being no longer
// shared, without a data race).
TEST(CrtRandom, EachThreadDrawsItsOwnSequence)
{
    platform::crtSrand(12345);
    std::vector<int> fresh;
    std::thread([&] { fresh = draws(5); }).join();
    EXPECT_EQ(fresh, (std::vector<int>{41, 18467, 6334, 26500, 19169}));

    const int n = 20000;
    platform::crtSrand(27493);
    const std::vector<int> alone = draws(n);
    const int next = platform::crtRand();
    platform::crtSrand(27493);
    draws(n);
    std::vector<int> first, second;
    std::thread a([&] {
        platform::crtSrand(27493);
        first = draws(n);
    });
    std::thread b([&] {
        platform::crtSrand(27493);
        second = draws(n);
    });
    a.join();
    b.join();
    EXPECT_TRUE(first == alone);
    EXPECT_TRUE(second == alone);
    EXPECT_EQ(platform::crtRand(), next) << "the threads moved this thread's state";
}

}  // namespace
