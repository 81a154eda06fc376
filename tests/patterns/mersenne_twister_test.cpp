// The random source's Mersenne Twister: std::mt19937's numbers from the same seeds, and its
// jump-ahead, which must land where std::mt19937's discard does, bit for bit, for every count.
#include "patterns/mersenne_twister.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "jump_polynomial.h"
#include "mt19937_polynomial.h"
#include "patterns/tools/mt19937_polynomial.h"

namespace mnemora {
namespace {

// The next `count` numbers of both generators agree one by one.
testing::AssertionResult SameNumbers(MersenneTwister ours, std::mt19937 standard, int count) {
    for (int k = 0; k < count; ++k) {
        const std::uint32_t expected = standard();
        const std::uint32_t got = ours();
        if (got != expected) {
            return testing::AssertionFailure()
                   << "number " << k << " is " << got << ", std::mt19937 gives " << expected;
        }
    }
    return testing::AssertionSuccess();
}

// The numbers after a jump are checked this far.
constexpr int Checked = 3000;

// ---- the generator ---------------------------------------------------------------------

// The 10000th number from the default seed is 4123659995, which the C++ standard requires of
// std::mt19937.
TEST(MersenneTwister, GivesStdMt19937sNumbersFromTheDefaultSeed) {
    MersenneTwister generator;
    std::uint32_t tenThousandth = 0;
    for (int k = 0; k < 10000; ++k) {
        tenThousandth = generator();
    }
    EXPECT_EQ(tenThousandth, 4123659995u);
    EXPECT_TRUE(SameNumbers(MersenneTwister{}, std::mt19937{}, 100000));
}

// As the lab seeds its noise: from a std::seed_seq of five words, and from others.
TEST(MersenneTwister, GivesStdMt19937sNumbersFromASeedSequence) {
    const std::vector<std::vector<std::uint32_t>> seeds = {
        {}, {0}, {1, 0, 20, 3, 1}, {0xffffffffu, 0xffffffffu, 255, 19, 2}, {5489}};
    for (const auto& words : seeds) {
        std::seed_seq ours(words.begin(), words.end());
        std::seed_seq theirs(words.begin(), words.end());
        MersenneTwister generator;
        generator.seed(ours);
        EXPECT_TRUE(SameNumbers(generator, std::mt19937(theirs), 2000)) << words.size();
    }
}

TEST(MersenneTwister, DiscardGivesStdMt19937sNumbersAfterIt) {
    for (const std::uint64_t count : {0ull, 1ull, 623ull, 624ull, 625ull, 100000ull}) {
        MersenneTwister generator;
        generator.discard(count);
        std::mt19937 standard;
        standard.discard(count);
        EXPECT_TRUE(SameNumbers(generator, standard, Checked)) << count;
    }
}

// Equal states, whatever way they were reached, and only those.
TEST(MersenneTwister, ComparesEqualExactlyWhenTheStatesAre) {
    MersenneTwister a;
    MersenneTwister b;
    EXPECT_EQ(a, b);
    a();
    EXPECT_NE(a, b);
    b.discard(1);
    EXPECT_EQ(a, b);
    // Stepped through, or jumped over: the same 624 words, the 31 low bits of the oldest,
    // which no later number depends on, included.
    for (const std::uint64_t count : {1ull, 2ull, 623ull, 624ull, 625ull, 5000ull}) {
        MersenneTwister stepped;
        for (std::uint64_t k = 0; k < count; ++k) {
            stepped();
        }
        MersenneTwister jumped;
        jumped.JumpAhead(count);
        EXPECT_EQ(stepped, jumped) << count;
    }
}

// ---- the polynomial ----------------------------------------------------------------------

// The committed table is what the tool finds from std::mt19937's numbers.
TEST(Mt19937Polynomial, IsTheOneStdMt19937sNumbersShow) {
    const std::vector<int> derived = DeriveMt19937Polynomial();
    ASSERT_FALSE(derived.empty());
    EXPECT_TRUE(std::equal(derived.begin(), derived.end(), Mt19937Polynomial.begin(),
                           Mt19937Polynomial.end()))
        << "src/patterns/mt19937_polynomial.h is out of date: write it again with "
           "`cmake --build <build folder> --target mt19937_polynomial` and commit it";
}

// p(x) = sum of x^e: every bit of the numbers satisfies sum over e of bit(n + e) = 0, the
// recurrence p gives, for the highest bit, the lowest and one between.
TEST(Mt19937Polynomial, IsARecurrenceOfEveryBitOfTheNumbers) {
    constexpr int Starts = 1000;
    std::mt19937 standard;
    std::vector<std::uint32_t> numbers(Mt19937Degree + Starts);
    for (auto& n : numbers) {
        n = standard();
    }
    for (const int bit : {0, 13, 31}) {
        for (int start = 0; start < Starts; ++start) {
            std::uint32_t sum = 0;
            for (const int e : Mt19937Polynomial) {
                sum ^= numbers[static_cast<std::size_t>(start + e)] >> bit;
            }
            ASSERT_EQ(sum & 1u, 0u) << "bit " << bit << " from number " << start;
        }
    }
}

Mt19937Remainder Terms(const std::vector<int>& exponents) {
    Mt19937Remainder r{};
    for (const int e : exponents) {
        r[static_cast<std::size_t>(e / 64)] ^= std::uint64_t{1} << (e % 64);
    }
    return r;
}

// Below the degree a power of x is itself; x^19937 is what p leaves beside it, and x^19938 that
// times x (its degree 19315, still below).
TEST(PowerOfX, BelowTheDegreeAndJustAboveIt) {
    for (const int n : {0, 1, 63, 64, 1000, 19936}) {
        EXPECT_EQ(PowerOfX(static_cast<std::uint64_t>(n)), Terms({n})) << n;
    }
    std::vector<int> lower(Mt19937Polynomial.begin() + 1, Mt19937Polynomial.end());
    EXPECT_EQ(PowerOfX(19937), Terms(lower));
    for (int& e : lower) {
        ++e;
    }
    EXPECT_EQ(PowerOfX(19938), Terms(lower));
}

// ---- the jump ----------------------------------------------------------------------------

// A count: the jump, and discard, land where std::mt19937's discard does.
class JumpAt : public testing::TestWithParam<std::uint64_t> {};

TEST_P(JumpAt, GivesStdMt19937sNumbersAfterItsDiscard) {
    std::mt19937 standard;
    standard.discard(GetParam());
    MersenneTwister jumped;
    jumped.JumpAhead(GetParam());
    EXPECT_TRUE(SameNumbers(jumped, standard, Checked));
    MersenneTwister discarded;
    discarded.discard(GetParam());
    EXPECT_TRUE(SameNumbers(discarded, standard, Checked));
}

// The ends of the first states, the degree, and discard's crossover.
INSTANTIATE_TEST_SUITE_P(Counts, JumpAt,
                         testing::Values(0, 1, 2, 396, 397, 623, 624, 625, 1247, 1248, 19936, 19937,
                                         19938, MersenneTwister::FewestToJump - 1,
                                         MersenneTwister::FewestToJump,
                                         MersenneTwister::FewestToJump + 1),
                         [](const auto& info) { return std::to_string(info.param); });

// Counts of every size up to 2^24 (about 1.7 * 10^7), of a fixed seed: one std::mt19937 walks up
// through them all.
TEST(JumpAhead, GivesStdMt19937sNumbersAtRandomCounts) {
    std::mt19937_64 draw(21);
    std::vector<std::uint64_t> counts;
    for (int bits = 3; bits <= 24; bits += 3) {
        for (int k = 0; k < 2; ++k) {
            counts.push_back(draw() >> (64 - bits));
        }
    }
    std::sort(counts.begin(), counts.end());
    std::mt19937 standard;
    std::uint64_t at = 0;
    for (const std::uint64_t count : counts) {
        standard.discard(count - at);
        at = count;
        MersenneTwister jumped;
        jumped.JumpAhead(count);
        EXPECT_TRUE(SameNumbers(jumped, standard, Checked)) << count;
    }
}

// The numbers after 10^9, found once by std::mt19937{}.discard(1000000000), which takes seconds.
TEST(JumpAhead, ABillionOnGivesTheNumbersOfStdMt19937sDiscard) {
    MersenneTwister generator;
    generator.JumpAhead(1'000'000'000);
    EXPECT_EQ(generator(), 1685067279u);
    EXPECT_EQ(generator(), 3072089034u);
    EXPECT_EQ(generator(), 479470901u);
    EXPECT_EQ(generator(), 1356280421u);
}

// Two jumps in a row land where one jump of their sum does.
struct Composition {
    std::uint64_t first;
    std::uint64_t second;
    const char* name;
    friend void PrintTo(const Composition& c, std::ostream* os) {
        *os << c.first << " then " << c.second;
    }
};

class JumpsInARow : public testing::TestWithParam<Composition> {};

TEST_P(JumpsInARow, LandWhereTheirSumDoes) {
    MersenneTwister twice;
    twice.JumpAhead(GetParam().first);
    twice.JumpAhead(GetParam().second);
    MersenneTwister once;
    once.JumpAhead(GetParam().first + GetParam().second);
    EXPECT_EQ(twice, once);
    for (int k = 0; k < Checked; ++k) {
        ASSERT_EQ(twice(), once()) << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, JumpsInARow,
                         testing::Values(Composition{123'456'789, 876'543'211, "ABillion"},
                                         Composition{999'999'999'999, 1, "ATrillion"},
                                         Composition{1ull << 62, 1ull << 62, "TwoToThe63"},
                                         Composition{(1ull << 63) + 12345, (1ull << 63) - 12347,
                                                     "MostButOne"},
                                         Composition{1, ~0ull - 1, "Most"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mnemora
