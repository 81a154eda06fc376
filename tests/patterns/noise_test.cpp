#include "patterns/noise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "engine/bit_cast.h"
#include "engine/storage.h"

namespace mnemora {
namespace {

std::uint32_t Bits(float f) {
    return BitCast<std::uint32_t>(f);
}

// ---- RandomUniform ---------------------------------------------------------------------

// The Mersenne Twister's 10000th number from the default seed is 4123659995, fixed by the
// C++ standard; the uniform value is its top 24 bits scaled by 2^-24.
TEST(RandomUniform, FollowsTheMersenneTwisterFromItsDefaultSeed) {
    RandomSource random;
    float r = 0;
    for (int i = 0; i < 10000; ++i) {
        r = RandomUniform(random);
    }
    EXPECT_EQ(Bits(r), Bits(static_cast<float>(4123659995u >> 8) / 16777216.0f));
}

// A source restored to its count of draws goes on with the very numbers the original draws.
TEST(RandomSource, RestoredFromItsDrawsGoesOnAlike) {
    RandomSource original;
    for (int i = 0; i < 777; ++i) {
        RandomUniform(original);
    }
    EXPECT_EQ(original.Draws, 777u);
    RandomSource restored;
    RandomUniform(restored);
    RestoreRandomSource(restored, original.Draws);
    EXPECT_EQ(restored.Draws, 777u);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(Bits(RandomUniform(restored)), Bits(RandomUniform(original))) << i;
    }
}

TEST(RandomUniform, LiesOnATwentyFourBitGridBelowOne) {
    RandomSource random;
    for (int i = 0; i < 100000; ++i) {
        const float r = RandomUniform(random);
        ASSERT_GE(r, 0.0f);
        ASSERT_LT(r, 1.0f);
        const float scaled = r * 16777216.0f;
        ASSERT_EQ(scaled, std::floor(scaled)) << r;
    }
}

// ---- FlipCount -------------------------------------------------------------------------

// level * 155 / 100 rounded to the nearest whole number, halves to even, in exact integers.
int Rounded(int level) {
    const int n = level * 155;
    int q = n / 100;
    const int rest = n % 100;
    if (rest > 50 || (rest == 50 && q % 2 == 1)) {
        ++q;
    }
    return q;
}

TEST(FlipCount, EveryLevelMatchesTheRoundedQuotientAndEachIsDifferent) {
    std::set<int> seen;
    for (int level = 0; level <= 99; ++level) {
        const int count = FlipCount(static_cast<std::uint8_t>(level));
        EXPECT_EQ(count, Rounded(level)) << "level " << level;
        seen.insert(count);
    }
    EXPECT_EQ(seen.size(), 100u);
}

class FlipCountAt : public testing::TestWithParam<std::pair<int, int>> {};

TEST_P(FlipCountAt, Level) {
    EXPECT_EQ(FlipCount(static_cast<std::uint8_t>(GetParam().first)), GetParam().second);
}

// Exact halves at 10, 30, 50, 70 and 90 go to the even neighbour.
INSTANTIATE_TEST_SUITE_P(Table, FlipCountAt,
                         testing::Values(std::pair{0, 0}, std::pair{1, 2}, std::pair{2, 3},
                                         std::pair{10, 16}, std::pair{20, 31}, std::pair{30, 46},
                                         std::pair{50, 78}, std::pair{70, 108}, std::pair{90, 140},
                                         std::pair{99, 153}));

// A level the entry never gives still asks for fewer cells than there are.
TEST(FlipCount, LevelsAbove99CountAs99) {
    for (int level : {100, 101, 200, 255}) {
        EXPECT_EQ(FlipCount(static_cast<std::uint8_t>(level)), 153) << level;
    }
}

// ---- ApplyNoise ------------------------------------------------------------------------

struct Session {
    Network net;
    CellGrid grid;
    float elapsed = 3.5f;
    RandomSource random;

    Session() {
        StartNetwork(net, grid);
        net.TimeStep = 0.7f;
        for (int k = 0; k < NeuronCount; k += 3) {
            ToggleCell(net, grid, k);
        }
        StorePattern(net, grid);
        ToggleCell(net, grid, 1);
        net.Potential[9] = 0.125f;
    }
};

int Differences(const CellGrid& a, const CellGrid& b) {
    int n = 0;
    for (int k = 0; k < NeuronCount; ++k) {
        n += a.CellColour(k) != b.CellColour(k);
    }
    return n;
}

void ExpectNetworkReadFromGrid(const Session& s) {
    for (int k = 0; k < NeuronCount; ++k) {
        const int expected = s.grid.CellColour(k) == OnColour ? 1 : -1;
        ASSERT_EQ(s.net.State[k], expected) << "cell " << k;
        ASSERT_EQ(Bits(s.net.Potential[k]), Bits(static_cast<float>(expected))) << "cell " << k;
    }
}

class NoiseAt : public testing::TestWithParam<int> {};

TEST_P(NoiseAt, FlipsExactlyFlipCountDistinctCells) {
    const auto level = static_cast<std::uint8_t>(GetParam());
    Session s;
    const Network before = s.net;
    // Several calls in a row, each against the grid it starts from.
    for (int call = 0; call < 5; ++call) {
        const CellGrid grid = s.grid;
        s.elapsed = 3.5f;
        ApplyNoise(s.net, s.grid, s.elapsed, s.random, level);
        EXPECT_EQ(Differences(grid, s.grid), FlipCount(level)) << "call " << call;
        ExpectNetworkReadFromGrid(s);
        EXPECT_EQ(Bits(s.elapsed), 0u);
    }
    EXPECT_EQ(s.net.Weights, before.Weights);
    EXPECT_EQ(s.net.PatternCount, before.PatternCount);
    EXPECT_EQ(Bits(s.net.TimeStep), Bits(before.TimeStep));
    for (int k = 0; k < NeuronCount; ++k) {
        EXPECT_TRUE(s.grid.CellColour(k) == OnColour || s.grid.CellColour(k) == OffColour);
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, NoiseAt, testing::Values(0, 1, 2, 10, 20, 30, 50, 77, 90, 99));

// The cells flipped are the first FlipCount different cell indices, floor(156 r), of the
// run's sequence; a repeated index is skipped but uses up its number.
TEST(ApplyNoise, FlipsTheFirstDistinctCellsOfTheSequence) {
    Session s;
    RandomSource replay;
    const CellGrid grid = s.grid;
    ApplyNoise(s.net, s.grid, s.elapsed, s.random, 60);

    std::set<int> cells;
    int draws = 0;
    while (cells.size() < FlipCount(60)) {
        cells.insert(static_cast<int>(156.0f * RandomUniform(replay)));
        ++draws;
    }
    EXPECT_GT(draws, FlipCount(60)) << "at 60 percent some index comes twice";
    for (int k = 0; k < NeuronCount; ++k) {
        EXPECT_EQ(grid.CellColour(k) != s.grid.CellColour(k), cells.count(k) == 1) << k;
    }
    // Both sources have used the same numbers.
    EXPECT_EQ(s.random.generator, replay.generator);
}

TEST(ApplyNoise, LevelZeroDrawsNothingButReadsTheGridBack) {
    Network net;
    CellGrid grid;
    StartNetwork(net, grid);
    ToggleCell(net, grid, 12);
    ResetNetwork(net);  // State and Potential 0, cells unchanged
    RandomSource random;
    float elapsed = 9.0f;

    ApplyNoise(net, grid, elapsed, random, 0);

    EXPECT_EQ(random.generator, MersenneTwister{});
    EXPECT_EQ(grid.CellColour(12), OnColour);
    for (int k = 0; k < NeuronCount; ++k) {
        EXPECT_EQ(net.State[k], k == 12 ? 1 : -1);
        EXPECT_EQ(Bits(net.Potential[k]), Bits(k == 12 ? 1.0f : -1.0f));
    }
    EXPECT_EQ(Bits(elapsed), 0u);
}

// Two runs that do the same from their start flip the same cells; calls within one run
// go on along the sequence.
TEST(ApplyNoise, FreshRunsRepeatTheSameFlips) {
    Session first;
    Session second;
    std::vector<CellGrid> grids;
    for (int level : {20, 20, 5, 99, 33}) {
        ApplyNoise(first.net, first.grid, first.elapsed, first.random,
                   static_cast<std::uint8_t>(level));
        ApplyNoise(second.net, second.grid, second.elapsed, second.random,
                   static_cast<std::uint8_t>(level));
        EXPECT_EQ(first.grid, second.grid);
        EXPECT_EQ(first.net.State, second.net.State);
        grids.push_back(first.grid);
    }
    Session fromStart;
    ApplyNoise(fromStart.net, fromStart.grid, fromStart.elapsed, fromStart.random, 20);
    ApplyNoise(fromStart.net, fromStart.grid, fromStart.elapsed, fromStart.random, 20);
    EXPECT_EQ(fromStart.grid, grids[1]);
    EXPECT_NE(grids[1], Session{}.grid)
        << "two calls at 20 percent cancel each other only by chance";
}

// Every cell can be drawn: repeated heavy noise reaches all of them.
TEST(ApplyNoise, EveryCellIsReachable) {
    Session s;
    std::set<int> flipped;
    for (int call = 0; call < 20 && flipped.size() < NeuronCount; ++call) {
        const CellGrid grid = s.grid;
        ApplyNoise(s.net, s.grid, s.elapsed, s.random, 50);
        for (int k = 0; k < NeuronCount; ++k) {
            if (grid.CellColour(k) != s.grid.CellColour(k)) {
                flipped.insert(k);
            }
        }
    }
    EXPECT_EQ(flipped.size(), static_cast<std::size_t>(NeuronCount));
}

}  // namespace
}  // namespace mnemora
