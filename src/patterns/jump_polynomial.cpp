#include "jump_polynomial.h"

#include <bit>
#include <cstddef>

#include "mt19937_polynomial.h"

namespace mnemora {
namespace {

using Word = std::uint64_t;
constexpr std::size_t RemainderWords = std::tuple_size_v<Mt19937Remainder>;
// A square before its reduction: degree at most 2 * 19936.
using Square = std::array<Word, 2 * RemainderWords>;

static_assert(Mt19937Polynomial.front() == Mt19937Degree && Mt19937Polynomial.back() == 0);
// p(x) has 135 terms, and the highest below x^19937 is x^19314: x^e for e >= 19937 reduces to
// 134 terms at least 623 places lower. A chunk of the high part up to 623 bits long therefore
// reduces by 134 shifted copies of itself, all of which land below the chunk.
constexpr int ReductionGap = Mt19937Degree - Mt19937Polynomial[1];
constexpr std::size_t ChunkWords = 9;
static_assert(64 * static_cast<int>(ChunkWords) <= ReductionGap);

// The bits 0 .. 31 of `half` spread to the even bits of a word: the square of a polynomial
// over GF(2) is its coefficients at twice the exponents.
Word Spread(Word half) {
    half &= 0xffffffffu;
    half = (half | (half << 16)) & 0x0000ffff0000ffffu;
    half = (half | (half << 8)) & 0x00ff00ff00ff00ffu;
    half = (half | (half << 4)) & 0x0f0f0f0f0f0f0f0fu;
    half = (half | (half << 2)) & 0x3333333333333333u;
    return (half | (half << 1)) & 0x5555555555555555u;
}

// to ^= chunk * x^shift: the chunk's words added at a bit offset.
void AddShifted(Word* to, const Word* chunk, std::size_t words, int shift) {
    to += shift / 64;
    const int bit = shift % 64;
    if (bit == 0) {
        for (std::size_t k = 0; k < words; ++k) {
            to[k] ^= chunk[k];
        }
        return;
    }
    Word carry = 0;  // the bits of the word before that pass into this one
    for (std::size_t k = 0; k < words; ++k) {
        to[k] ^= (chunk[k] << bit) | carry;
        carry = chunk[k] >> (64 - bit);
    }
    to[words] ^= carry;
}

// `square` mod p(x): from the top, each chunk of up to ChunkWords words at or above x^19937 is
// taken out and its reduction, x^e = x^(e - 19937) * (p(x) - x^19937), added below it.
Mt19937Remainder Reduce(Square& square) {
    constexpr std::size_t TopWord = Mt19937Degree / 64;  // holds x^19937 in its bit 33
    constexpr int TopBit = Mt19937Degree % 64;
    std::size_t end = square.size();  // the chunk is the words [first, end)
    while (end > TopWord) {
        const std::size_t first = end - TopWord > ChunkWords ? end - ChunkWords : TopWord;
        std::array<Word, ChunkWords> chunk{};
        Word any = 0;
        for (std::size_t k = first; k < end; ++k) {
            chunk[k - first] = square[k];
            any |= square[k];
            square[k] = 0;
        }
        // Bit 0 of the chunk stands for x^low.
        int low = 64 * static_cast<int>(first);
        if (first == TopWord) {
            // The last chunk begins at x^19937: the bits below it go back.
            square[TopWord] = chunk[0] & ((Word{1} << TopBit) - 1);
            for (std::size_t k = 0; k + 1 < ChunkWords; ++k) {
                chunk[k] = (chunk[k] >> TopBit) | (chunk[k + 1] << (64 - TopBit));
            }
            chunk[ChunkWords - 1] >>= TopBit;
            low = Mt19937Degree;
        }
        if (any != 0) {
            for (std::size_t t = 1; t < Mt19937Polynomial.size(); ++t) {
                AddShifted(square.data(), chunk.data(), end - first,
                           low - Mt19937Degree + Mt19937Polynomial[t]);
            }
        }
        end = first;
    }
    Mt19937Remainder remainder{};
    for (std::size_t k = 0; k < RemainderWords; ++k) {
        remainder[k] = square[k];
    }
    return remainder;
}

}  // namespace

Mt19937Remainder PowerOfX(std::uint64_t n) {
    Mt19937Remainder power{};
    power[0] = 1;
    for (int bit = 63 - std::countl_zero(n); bit >= 0; --bit) {
        Square square{};
        for (std::size_t k = 0; k < RemainderWords; ++k) {
            square[2 * k] = Spread(power[k]);
            square[2 * k + 1] = Spread(power[k] >> 32);
        }
        if (((n >> bit) & 1u) != 0) {
            // Times x: the square shifted by one, reduced with the rest.
            for (std::size_t k = square.size() - 1; k > 0; --k) {
                square[k] = (square[k] << 1) | (square[k - 1] >> 63);
            }
            square[0] <<= 1;
        }
        power = Reduce(square);
    }
    return power;
}

}  // namespace mnemora
