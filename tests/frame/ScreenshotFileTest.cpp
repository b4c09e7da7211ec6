#include "frame/ScreenshotFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "TempDirectory.h"

namespace {

using testsupport::TempDirectory;

std::string contents(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Two programs saving into one folder at the same moment each find the same
// name free; the one that loses the race moves on, so every screenshot is kept
// whole and none is written over.
TEST(ScreenshotFile, TwoWritersAtOnceKeepEveryScreenshot)
{
    const TempDirectory temp("shots-race");
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(temp.path());

    const int writers = 2, shots = 200;
    std::vector<std::vector<std::string>> names(writers);
    std::vector<std::string> failures(writers);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w) {
        threads.emplace_back([&, w] {
            ++ready;
            while (ready < writers) {
            }
            unsigned last = 0;  // each writer counts from the start, as a new program does
            for (int i = 0; i < shots; ++i) {
                const std::string bytes = "writer " + std::to_string(w) + " shot " + std::to_string(i);
                std::string name;
                const std::string failure = writeNewScreenshot(
                    last, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), name);
                if (!failure.empty()) failures[w] = failure;
                names[w].push_back(name);
            }
        });
    }
    for (std::thread& t : threads) t.join();
    std::filesystem::current_path(before);

    std::set<std::string> written;
    for (int w = 0; w < writers; ++w) {
        EXPECT_EQ(failures[w], "");
        for (int i = 0; i < shots; ++i) {
            EXPECT_TRUE(written.insert(names[w][i]).second) << names[w][i] << " named twice";
            EXPECT_EQ(contents(temp.path() / names[w][i]), "writer " + std::to_string(w) + " shot " + std::to_string(i))
                << names[w][i];
        }
    }
    // Nothing beyond the numbers handed out, and no gap among them.
    for (int n = 1; n <= writers * shots; ++n) EXPECT_EQ(written.count(screenshotName(unsigned(n))), 1u) << n;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.path()), {}), writers * shots);
}

}  // namespace
