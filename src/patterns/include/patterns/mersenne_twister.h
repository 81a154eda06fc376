// The Mersenne Twister MT19937 (Matsumoto and Nishimura, ACM Trans. Modeling and Computer
// Simulation 8, 1998): number for number the generator std::mt19937, which the C++ standard
// specifies exactly, but one that winds forward by any count in a few milliseconds.
//
// Why a generator of its own rather than std::mt19937: winding forward by polynomial
// arithmetic (mersenne_twister.cpp) steps a copy of the state and adds states together word
// by word, and must then hand the state it has made to the generator. std::mt19937 shows its
// state only through its text form, and the libraries do not agree on that text: libstdc++
// writes and reads the 624 words of its buffer, which runs up to 623 numbers ahead of the
// sequence, followed by its position in it; libc++, the library of the web build, writes the
// last 624 numbers of the sequence, as the standard describes, and nothing more. Here the
// state is the standard's (the last 624 numbers drawn, or the seed's words before the first),
// so the jump writes it directly on every library, and two generators compare equal exactly
// when their states do. The tests hold it to std::mt19937, number for number.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace mnemora {

/// A Mersenne Twister MT19937: the numbers of std::mt19937, from the same seeds.
class MersenneTwister {
  public:
    using result_type = std::uint32_t;
    /// The words of the state.
    static constexpr std::size_t StateWords = 624;
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return 0xffffffffu; }

    /// At the default seed, 5489, as std::mt19937{}.
    MersenneTwister();

    /// Seeds from a seed sequence as std::mt19937's seed(seq) does: the state is 624 words
    /// of seq.generate (the first made 2^31 if no bit that the numbers depend on is 1).
    template <typename SeedSequence>
    void seed(SeedSequence& sequence) {
        std::array<result_type, StateWords> words{};
        sequence.generate(words.begin(), words.end());
        Load(words);
    }

    /// The next number; the state advances by one.
    result_type operator()();

    /// From this count on, discard jumps rather than step: where the two take the same time,
    /// about a millisecond (build/bench/mnemora_bench --benchmark_filter='Discard|JumpAhead').
    static constexpr std::uint64_t FewestToJump = 300'000;

    /// Advances the state as `count` calls of operator() would, without their numbers: one
    /// step at a time below FewestToJump, by JumpAhead from it on.
    void discard(std::uint64_t count);

    /// The same as discard(count), always by the jump-ahead: a few milliseconds, whatever
    /// the count.
    void JumpAhead(std::uint64_t count);

    /// Whether the two states are the same: then so are all numbers from here on.
    friend bool operator==(const MersenneTwister& a, const MersenneTwister& b);

  private:
    void Load(const std::array<result_type, StateWords>& words);

    /// The state, a ring: the oldest word is words_[oldest_], the newest the one before it.
    std::array<result_type, StateWords> words_{};
    std::size_t oldest_ = 0;
};

}  // namespace mnemora
