// The loops over a network's states and fields against their definitions, for every length up
// to three vectors and a little, so that every tail is met: zeros of both signs and no numbers
// among the fields.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "state_kernels.h"

namespace mnemora {
namespace {

constexpr int MostLength = 53;

struct Drawn {
    std::vector<std::int16_t> A;
    std::vector<std::int16_t> B;
    std::vector<float> Fields;
};

// States of +-1 (b differing from a in about a third of the places) and fields among them
// -0, +0 and a quiet NaN.
Drawn Draw(int n, std::mt19937& random) {
    Drawn d;
    const float specials[] = {0.0f, -0.0f, std::numeric_limits<float>::quiet_NaN(),
                              -std::numeric_limits<float>::quiet_NaN()};
    for (int k = 0; k < n; ++k) {
        const auto a = static_cast<std::int16_t>((random() & 1u) != 0 ? 1 : -1);
        d.A.push_back(a);
        d.B.push_back(random() % 3 == 0 ? static_cast<std::int16_t>(-a) : a);
        const std::uint32_t pick = random() % 8;
        d.Fields.push_back(pick < 4 ? specials[pick]
                                    : static_cast<float>(static_cast<int>(random() % 2001) - 1000) /
                                          7.0f);
    }
    return d;
}

bool SameBits(float a, float b) {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

TEST(StateKernels, EveryLengthGivesTheDefinition) {
    std::mt19937 random(20261221);
    for (int n = 0; n <= MostLength; ++n) {
        SCOPED_TRACE(n);
        const Drawn d = Draw(n, random);
        const auto size = static_cast<std::size_t>(n);

        std::vector<float> floats(size + 1, 7.0f);
        detail::StatesToFloats(floats.data(), d.A.data(), n);
        std::vector<std::int16_t> signs(size + 1, 7);
        detail::SignsOf(signs.data(), d.Fields.data(), n);
        std::vector<float> negated = d.Fields;
        negated.push_back(7.0f);
        detail::Negate(negated.data(), n);
        int differ = 0;
        for (std::size_t k = 0; k < size; ++k) {
            EXPECT_EQ(floats[k], static_cast<float>(d.A[k])) << k;
            // -1 below zero only: either zero and a NaN of either sign give +1.
            EXPECT_EQ(signs[k], d.Fields[k] < 0.0f ? -1 : 1) << k;
            EXPECT_TRUE(SameBits(negated[k], -d.Fields[k])) << k;
            differ += d.A[k] != d.B[k] ? 1 : 0;
        }
        // Nothing written past the end.
        EXPECT_EQ(floats[size], 7.0f);
        EXPECT_EQ(signs[size], 7);
        EXPECT_EQ(negated[size], 7.0f);
        EXPECT_EQ(detail::CountDifferent(d.A.data(), d.B.data(), n), differ);
        EXPECT_EQ(detail::CountDifferent(d.A.data(), d.A.data(), n), 0);
    }
}

}  // namespace
}  // namespace mnemora
