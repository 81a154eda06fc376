#include "patterns/mersenne_twister.h"

#include <algorithm>
#include <bit>
#include <vector>

#include "jump_polynomial.h"

namespace mnemora {
namespace {

using Word = MersenneTwister::result_type;
using State = std::array<Word, MersenneTwister::StateWords>;
constexpr std::size_t N = MersenneTwister::StateWords;
constexpr std::size_t M = 397;
constexpr Word MatrixA = 0x9908b0dfu;
constexpr Word UpperBit = 0x80000000u;

// The jump's Horner's rule takes the coefficients this many at a time (a table of 2^Window
// states), in Blocks blocks.
constexpr std::size_t Window = 8;
constexpr std::size_t Sums = std::size_t{1} << Window;
constexpr std::size_t Blocks = (Mt19937Degree + Window - 1) / Window;
static_assert(64 % Window == 0, "a block lies within one word of g");

// The next word of the sequence from the oldest word of a state, the one after it and the
// one M after it: the standard's recurrence.
Word NextWord(Word oldest, Word second, Word middle) {
    const Word y = (oldest & UpperBit) | (second & ~UpperBit);
    return middle ^ (y >> 1) ^ ((y & 1u) != 0 ? MatrixA : 0u);
}

// One step on the ring: the oldest word is replaced by the next word of the sequence,
// untempered, which is returned; the word after it becomes the oldest.
Word Step(State& words, std::size_t& oldest) {
    const std::size_t second = oldest + 1 == N ? 0 : oldest + 1;
    const std::size_t middle = oldest + M >= N ? oldest + M - N : oldest + M;
    const Word made = NextWord(words[oldest], words[second], words[middle]);
    words[oldest] = made;
    oldest = second;
    return made;
}

// One step on a state laid out oldest word first from `words`: the next word is written after
// the last, and the state after the step begins at words + 1.
void AppendStep(Word* words) {
    words[N] = NextWord(words[0], words[1], words[M]);
}

Word Temper(Word x) {
    x ^= x >> 11;
    x ^= (x << 7) & 0x9d2c5680u;
    x ^= (x << 15) & 0xefc60000u;
    return x ^ (x >> 18);
}

}  // namespace

MersenneTwister::MersenneTwister() {
    // The standard's initialisation from the seed 5489, with its multiplier f = 1812433253.
    words_[0] = 5489u;
    for (std::size_t i = 1; i < N; ++i) {
        words_[i] = 1812433253u * (words_[i - 1] ^ (words_[i - 1] >> 30)) + static_cast<Word>(i);
    }
}

void MersenneTwister::Load(const State& words) {
    words_ = words;
    oldest_ = 0;
    bool zero = (words_[0] & UpperBit) == 0;
    for (std::size_t i = 1; zero && i < N; ++i) {
        zero = words_[i] == 0;
    }
    if (zero) {
        words_[0] = UpperBit;  // a state of zeros would give only zeros
    }
}

MersenneTwister::result_type MersenneTwister::operator()() {
    return Temper(Step(words_, oldest_));
}

void MersenneTwister::discard(std::uint64_t count) {
    if (count < MersenneTwister::FewestToJump) {
        for (std::uint64_t k = 0; k < count; ++k) {
            Step(words_, oldest_);
        }
        return;
    }
    JumpAhead(count);
}

// The jump-ahead for F2-linear generators (Haramoto, Matsumoto, Nishimura, Panneton and
// L'Ecuyer, "Efficient jump ahead for F2-linear random number generators", INFORMS Journal on
// Computing 20(3), 2008). One step is a linear map A over GF(2) on the 19937 bits that the
// future depends on (the top bit of the oldest word and the 623 words after it), and p(A) = 0
// for its characteristic polynomial p (Cayley–Hamilton). So A^n = g(A) for g(x) = x^n mod p(x),
// of degree below 19937, found by square-and-multiply (jump_polynomial.cpp), and g(A) s is
// found by Horner's rule, g(A) s = A(... A(A g_d s + g_(d-1) s) ...) + g_0 s: one step of the
// generator and, where g has a term, one addition of the state, for each coefficient. Here the
// coefficients are taken Window at a time, Horner's rule in A^Window: Window steps and one
// addition from a table of the 2^Window sums h(A) s, deg h < Window, made first. That cuts the
// additions of 624 words from one for every other coefficient to one for every eighth.
//
// The state holds 31 bits more, the low ones of the oldest word, which no later number depends
// on but which are part of the state all the same. A step makes them bits of a new word, so
// every state after a first step is one linear map E of the 19937 bits it was made from:
// s(k + 1) = E(A^k t), for t those bits of the state we start from. The state after n steps is
// therefore E(g(A) t) for g(x) = x^(n-1) mod p(x): the sum of the states s(k + 1) over the terms
// x^k of g, every bit exact. So Horner's rule runs on the state after the first step, with g
// for n - 1.
void MersenneTwister::JumpAhead(std::uint64_t count) {
    if (count == 0) {
        return;
    }
    // The states after the first Window steps, along `firsts`: state i + 1 is the N words from
    // i on, each step appending the next word.
    std::array<Word, N + Window - 1> firsts{};
    {
        State first = words_;
        std::size_t oldest = oldest_;
        Step(first, oldest);
        for (std::size_t k = 0; k < N; ++k) {
            firsts[k] = first[oldest + k < N ? oldest + k : oldest + k - N];
        }
        for (std::size_t i = 0; i + 1 < Window; ++i) {
            AppendStep(firsts.data() + i);
        }
    }
    // sums[h]: the sum of the states i + 1 for the bits i of h, h(A) applied to the first.
    std::vector<Word> sums(Sums * N);
    for (std::size_t h = 1; h < Sums; ++h) {
        const auto top = static_cast<std::size_t>(std::bit_width(h) - 1);
        const Word* const lower = sums.data() + (h ^ (std::size_t{1} << top)) * N;
        const Word* const state = firsts.data() + top;
        Word* const sum = sums.data() + h * N;
        for (std::size_t w = 0; w < N; ++w) {
            sum[w] = lower[w] ^ state[w];
        }
    }

    // g(x) = x^(count - 1) mod p(x), Window coefficients at a time: block j holds those of
    // x^(Window j) to x^(Window j + Window - 1).
    const Mt19937Remainder g = PowerOfX(count - 1);
    const std::uint64_t* const terms = g.data();
    auto block = [terms](std::size_t j) {
        const std::size_t at = Window * j;
        return static_cast<std::size_t>((terms[at / 64] >> (at % 64)) & (Sums - 1));
    };
    std::size_t j = Blocks - 1;
    while (j > 0 && block(j) == 0) {
        --j;
    }
    // Horner's rule in A^Window: the sum runs along `run` as `firsts` does.
    std::vector<Word> run(N + Window * Blocks);
    Word* sum = run.data();
    std::copy_n(sums.data() + block(j) * N, N, sum);
    while (j-- > 0) {
        for (std::size_t i = 0; i < Window; ++i) {
            AppendStep(sum++);
        }
        if (const std::size_t h = block(j); h != 0) {
            const Word* const add = sums.data() + h * N;
            for (std::size_t w = 0; w < N; ++w) {
                sum[w] ^= add[w];
            }
        }
    }
    std::copy_n(sum, N, words_.begin());
    oldest_ = 0;
}

bool operator==(const MersenneTwister& a, const MersenneTwister& b) {
    for (std::size_t k = 0; k < N; ++k) {
        if (a.words_[(a.oldest_ + k) % N] != b.words_[(b.oldest_ + k) % N]) {
            return false;
        }
    }
    return true;
}

}  // namespace mnemora
