// The patterns the overlap plot draws: every one up to 26, beyond that the eight nearest the
// state by |m|, pattern or inverse, in the order learned, and a title that says which.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "session/overlaps.h"
#include "session/plotted_patterns.h"
#include "session/script.h"
#include "session_test_support.h"

namespace mnemora::session {
namespace {

// Overlaps whose m are `m`, in order.
std::vector<Overlap> WithM(const std::vector<double>& m) {
    std::vector<Overlap> overlaps;
    for (const double v : m) {
        overlaps.push_back(Overlap{v, 0, 0});
    }
    return overlaps;
}

std::vector<int> FirstIndices(int n) {
    std::vector<int> indices;
    for (int k = 0; k < n; ++k) {
        indices.push_back(k);
    }
    return indices;
}

const std::string EveryPattern = "Overlap m with each stored pattern";

TEST(PlottedPatterns, UpToTwentySixEveryOneInTheOrderLearned) {
    for (const int stored : {0, 1, 3, 25, 26}) {
        const PlottedPatterns plotted = PatternsToPlot(WithM(std::vector<double>(stored, 0.25)));
        EXPECT_EQ(plotted, (PlottedPatterns{FirstIndices(stored), true, EveryPattern})) << stored;
    }
}

TEST(PlottedPatterns, BeyondTheEightNearestByTheSizeOfM) {
    // 27 patterns at m = 0.1, but for these; the inverse counts as near as the pattern, and of
    // the three at 0.3 the earlier two come in.
    std::vector<double> m(27, 0.1);
    m[12] = -1.0;
    m[10] = 0.95;
    m[3] = -0.9;
    m[5] = 0.8;
    m[26] = 0.7;
    m[20] = -0.5;
    m[1] = 0.3;
    m[2] = -0.3;
    m[7] = 0.3;
    const PlottedPatterns plotted = PatternsToPlot(WithM(m));
    EXPECT_EQ(plotted.Patterns, (std::vector<int>{1, 2, 3, 5, 10, 12, 20, 26}));
    EXPECT_FALSE(plotted.All);
    EXPECT_EQ(plotted.Title, "Overlap m with the 8 of 27 stored patterns nearest the state");
    EXPECT_EQ(PatternsToPlot(WithM(std::vector<double>(255, 0.0))).Title,
              "Overlap m with the 8 of 255 stored patterns nearest the state");
}

// The alphabet and A once more, the grid at C: C is the nearest, and among the eight.
TEST(PlottedPatterns, TheLetterOnTheGridIsAmongThem) {
    auto records = std::make_unique<SessionRecords>();
    StartSession(*records, MNEMORA_SHIPPED_PATTERN_FILE);
    Session session = records->Refs();
    std::string script;
    for (char c = 'A'; c <= 'Z'; ++c) {
        script += std::string("letter ") + c + "\nlearn\n";
    }
    const testing::ScriptRun run =
        testing::RunScriptText(script + "letter A\nlearn\nletter C\n", session);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<Overlap> overlaps = Overlaps(session.Net, session.Main.Stored);
    ASSERT_EQ(overlaps.size(), 27u);
    const PlottedPatterns plotted = PatternsToPlot(overlaps);
    ASSERT_EQ(plotted.Patterns.size(), MostNearPlotted);
    EXPECT_NE(std::find(plotted.Patterns.begin(), plotted.Patterns.end(), 2),
              plotted.Patterns.end());
    EXPECT_TRUE(std::is_sorted(plotted.Patterns.begin(), plotted.Patterns.end()));
}

}  // namespace
}  // namespace mnemora::session
