#include "patterns/tools/mt19937_polynomial.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <random>

namespace mnemora {
namespace {

constexpr int Degree = 19937;       // the state's bits: 624 words less the 31 unused of the oldest
constexpr int Length = 2 * Degree;  // what the algorithm needs to find a recurrence of Degree

using Bits = std::vector<std::uint64_t>;

// The 64 bits of `bits` from bit `at` on (bit 0 of the result is bit `at`).
std::uint64_t WordAt(const Bits& bits, int at) {
    const auto word = static_cast<std::size_t>(at / 64);
    const int shift = at % 64;
    return shift == 0 ? bits[word] : (bits[word] >> shift) | (bits[word + 1] << (64 - shift));
}

// to ^= from * x^shift, within the words of `to`.
void AddShifted(Bits& to, const Bits& from, int shift) {
    const auto words = static_cast<std::size_t>(shift / 64);
    const int bit = shift % 64;
    for (std::size_t k = 0; k + words < to.size(); ++k) {
        std::uint64_t moved = from[k] << bit;
        if (bit != 0 && k > 0) {
            moved |= from[k - 1] >> (64 - bit);
        }
        to[k + words] ^= moved;
    }
}

}  // namespace

std::vector<int> DeriveMt19937Polynomial() {
    // Bit k of `reversed` is bit Length - 1 - k of the sequence: the discrepancy at step n,
    // s(n) + c(1) s(n - 1) + ... + c(L) s(n - L), is then the parity of c and the bits of
    // `reversed` from Length - 1 - n on. Three words of zeros beyond cover the last windows.
    Bits reversed(Length / 64 + 3);
    std::mt19937 generator;
    for (int k = 0; k < Length; ++k) {
        if ((generator() & 1u) != 0) {
            const int at = Length - 1 - k;
            reversed[static_cast<std::size_t>(at / 64)] |= std::uint64_t{1} << (at % 64);
        }
    }
    // Berlekamp–Massey over GF(2) (Massey, IEEE Trans. Information Theory 15, 1969): c is the
    // connection polynomial of the shortest recurrence so far, of length `length`; b is c as it
    // was before the length last changed, `gap` steps ago. Bit i of word i / 64 holds x^i.
    const std::size_t words = Degree / 64 + 2;
    Bits c(words);
    Bits b(words);
    c[0] = 1;
    b[0] = 1;
    int length = 0;
    int gap = 1;
    for (int n = 0; n < Length; ++n) {
        const int start = Length - 1 - n;
        std::uint64_t parity = 0;
        for (int w = 0; w <= length / 64; ++w) {
            std::uint64_t window = WordAt(reversed, start + 64 * w);
            if (w == length / 64 && length % 64 != 63) {
                window &= (std::uint64_t{2} << (length % 64)) - 1;
            }
            parity ^= c[static_cast<std::size_t>(w)] & window;
        }
        if (std::popcount(parity) % 2 == 0) {
            ++gap;
        } else if (2 * length <= n) {
            const Bits before = c;
            AddShifted(c, b, gap);
            length = n + 1 - length;
            b = before;
            gap = 1;
        } else {
            AddShifted(c, b, gap);
            ++gap;
        }
    }
    if (length != Degree) {
        return {};
    }
    // The characteristic polynomial is the connection polynomial reflected: x^L c(1/x).
    std::vector<int> exponents;
    for (int i = 0; i <= length; ++i) {
        if (((c[static_cast<std::size_t>(i / 64)] >> (i % 64)) & 1u) != 0) {
            exponents.push_back(length - i);
        }
    }
    return exponents;
}

std::string Mt19937PolynomialHeader(const std::vector<int>& exponents) {
    std::string text =
        "// The characteristic polynomial p(x) of the Mersenne Twister MT19937's state transition\n"
        "// (one number drawn): the sum of x^e over the exponents e below, highest first. Written\n"
        "// by mnemora-mt19937-polynomial (src/patterns/tools) from std::mt19937's own numbers;\n"
        "// `cmake --build build --target mt19937_polynomial` writes it again, and a test fails\n"
        "// while the two disagree.\n"
        "#pragma once\n"
        "\n"
        "#include <array>\n"
        "#include <cstdint>\n"
        "\n"
        "namespace mnemora {\n"
        "\n"
        "// clang-format off\n"
        "inline constexpr std::array<std::uint16_t, " +
        std::to_string(exponents.size()) + "> Mt19937Polynomial{";
    // Four spaces in, up to 100 columns (clang-format would align the numbers in columns).
    std::string line = "   ";
    for (std::size_t k = 0; k < exponents.size(); ++k) {
        // Appended piece by piece: GCC 12 at -O3 warns of an overlapping copy (-Wrestrict)
        // that is not there in " " + std::to_string(...).
        std::string item = " ";
        item += std::to_string(exponents[k]);
        item += k + 1 < exponents.size() ? "," : "};";
        if (line.size() + item.size() > 100) {
            text += "\n" + line;
            line = "   ";
        }
        line += item;
    }
    text += "\n" + line + "\n// clang-format on\n\n}  // namespace mnemora\n";
    return text;
}

}  // namespace mnemora
