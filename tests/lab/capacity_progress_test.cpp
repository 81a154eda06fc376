// The capacity experiment's progress: a line every few seconds for a log, a bar for a terminal.
#include <chrono>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "lab/capacity_progress.h"

namespace mnemora::lab {
namespace {

using namespace std::chrono_literals;

// A clock that stands still until moved.
struct Hands {
    std::chrono::steady_clock::time_point now{};
    ProgressClock Clock() {
        return [this] { return now; };
    }
};

TEST(ProgressLines, ALineEveryPeriodAndNoneBefore) {
    Hands hands;
    std::ostringstream out;
    ProgressLines lines(out, 5s, hands.Clock());
    for (const auto at : {0ms, 1000ms, 4999ms}) {
        hands.now = std::chrono::steady_clock::time_point(at);
        lines(10, 1000);
    }
    EXPECT_EQ(out.str(), "");
    hands.now = std::chrono::steady_clock::time_point(5s);
    lines(250, 1000);
    EXPECT_EQ(out.str(), "capacity: 25 %, 5 s so far, about 15 s left\n");
    hands.now = std::chrono::steady_clock::time_point(9s);
    lines(400, 1000);  // within the period of the last line
    hands.now = std::chrono::steady_clock::time_point(10s);
    lines(1000, 1000);
    EXPECT_EQ(out.str(),
              "capacity: 25 %, 5 s so far, about 15 s left\n"
              "capacity: 100 %, 10 s so far\n");
}

TEST(ProgressBar, RedrawsOneLineInPlace) {
    Hands hands;
    std::ostringstream out;
    ProgressBar bar(out, hands.Clock());
    hands.now = std::chrono::steady_clock::time_point(3s);
    bar(1, 4);
    EXPECT_EQ(out.str(), "\r[##########..............................]  25 %  9 s left ");
}

TEST(ProgressFor, TheBarOnATerminalAndLinesElsewhere) {
    EXPECT_TRUE(ShowsBar(ProgressMode::Auto, true));
    EXPECT_FALSE(ShowsBar(ProgressMode::Auto, false));
    EXPECT_TRUE(ShowsBar(ProgressMode::Bar, false));
    EXPECT_FALSE(ShowsBar(ProgressMode::Lines, true));
    EXPECT_FALSE(ShowsBar(ProgressMode::None, true));
    std::ostringstream out;
    EXPECT_FALSE(ProgressFor(ProgressMode::None, true, out));
    EXPECT_TRUE(ProgressFor(ProgressMode::Auto, false, out));
}

}  // namespace
}  // namespace mnemora::lab
