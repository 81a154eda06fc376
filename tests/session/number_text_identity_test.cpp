// The number texts against the standard library they stand in for: ShortestText must write
// the bytes of std::to_chars without a format, and ReadNumber read what std::from_chars reads,
// on every value tried. Built natively only, where libstdc++ has both.
//
// A brief run in CTest tries some three million values. MNEMORA_NUMBER_CHECKS=N multiplies the
// random values by N; MNEMORA_NUMBER_CHECKS=all also tries every one of the 2^32 floats (a few
// minutes on several threads).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/bit_cast.h"
#include "session/number_text.h"

namespace mnemora::session {
namespace {

// How many times the brief run's random values to try, and whether to try every float.
struct Scale {
    std::uint64_t times = 1;
    bool everyFloat = false;
};

Scale ScaleOfRun() {
    Scale scale;
    if (const char* text = std::getenv("MNEMORA_NUMBER_CHECKS")) {
        const std::string s = text;
        scale.everyFloat = s == "all";
        scale.times =
            scale.everyFloat ? 1 : std::max<std::uint64_t>(1, std::strtoull(text, nullptr, 10));
    }
    return scale;
}

template <typename T>
std::string StandardText(T value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// The outcome of one read: where it stopped, the error, and the value's bits when it read one.
template <typename T>
struct Reading {
    std::ptrdiff_t length = 0;
    std::errc error{};
    std::uint64_t bits = 0;
    friend bool operator==(const Reading&, const Reading&) = default;
};

template <typename T>
std::uint64_t BitsOf(T value) {
    if constexpr (sizeof(T) == 4) {
        return BitCast<std::uint32_t>(value);
    } else {
        return BitCast<std::uint64_t>(value);
    }
}

template <typename T>
Reading<T> StandardReading(const std::string& text, std::chars_format format) {
    T value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, format);
    return {result.ptr - text.data(), result.ec, result.ec == std::errc{} ? BitsOf(value) : 0};
}

template <typename T>
Reading<T> OurReading(const std::string& text, std::chars_format format) {
    T value = 0;
    const auto result = ReadNumber(text.data(), text.data() + text.size(), value, format);
    return {result.ptr - text.data(), result.ec, result.ec == std::errc{} ? BitsOf(value) : 0};
}

// Counts the values whose text differs, reporting the first few.
template <typename T>
class Checker {
  public:
    void Text(T value) {
        const std::string ours = ShortestText(value);
        const std::string theirs = StandardText(value);
        if (ours != theirs && ++textFaults_ <= 10) {
            ADD_FAILURE() << "ShortestText of bits " << std::hex << BitsOf(value) << " is \""
                          << ours << "\", std::to_chars writes \"" << theirs << "\"";
        }
    }
    void Read(const std::string& text, std::chars_format format) {
        const Reading<T> ours = OurReading<T>(text, format);
        const Reading<T> theirs = StandardReading<T>(text, format);
        if (!(ours == theirs) && ++readFaults_ <= 10) {
            ADD_FAILURE() << "ReadNumber of \"" << text << "\" (" << sizeof(T) * 8
                          << " bits, format " << static_cast<int>(format) << ") stops after "
                          << ours.length << " with error " << static_cast<int>(ours.error)
                          << " and bits " << std::hex << ours.bits << "; std::from_chars after "
                          << std::dec << theirs.length << " with error "
                          << static_cast<int>(theirs.error) << " and bits " << std::hex
                          << theirs.bits;
        }
    }
    // The value's shortest text read back, in both formats.
    void TextAndReading(T value) {
        Text(value);
        const std::string text = StandardText(value);
        Read(text, std::chars_format::general);
        Read(text, std::chars_format::fixed);
    }
    std::uint64_t Faults() const { return textFaults_ + readFaults_; }

  private:
    std::uint64_t textFaults_ = 0;
    std::uint64_t readFaults_ = 0;
};

template <typename T>
T FromBits(std::uint64_t bits) {
    if constexpr (sizeof(T) == 4) {
        return BitCast<float>(static_cast<std::uint32_t>(bits));
    } else {
        return BitCast<double>(bits);
    }
}

// Values where the layout changes or the rounding is delicate: powers of two and ten and their
// neighbours, whole numbers around the last exact integer, the smallest and largest values.
template <typename T>
std::vector<T> EdgeValues() {
    std::vector<T> values = {T(0),
                             -T(0),
                             std::numeric_limits<T>::denorm_min(),
                             std::numeric_limits<T>::min(),
                             std::numeric_limits<T>::max(),
                             std::numeric_limits<T>::epsilon(),
                             std::numeric_limits<T>::infinity(),
                             -std::numeric_limits<T>::infinity(),
                             std::numeric_limits<T>::quiet_NaN(),
                             -std::numeric_limits<T>::quiet_NaN()};
    const int digits = std::numeric_limits<T>::digits;
    for (int e = std::numeric_limits<T>::min_exponent - digits;
         e < std::numeric_limits<T>::max_exponent; ++e) {
        const T p = std::ldexp(T(1), e);
        for (const T v :
             {p, std::nextafter(p, T(0)), std::nextafter(p, std::numeric_limits<T>::infinity())}) {
            values.push_back(v);
            values.push_back(-v);
        }
    }
    for (int e = -330; e <= 310; ++e) {
        const T p = static_cast<T>(std::pow(10.0L, e));
        for (const T v :
             {p, std::nextafter(p, T(0)), std::nextafter(p, std::numeric_limits<T>::infinity())}) {
            values.push_back(v);
        }
    }
    for (int shift = 0; shift < 12; ++shift) {
        const T top = std::ldexp(T(1), digits + shift);
        for (int k = -2000; k <= 2000; ++k) {
            values.push_back(top + static_cast<T>(k) * std::ldexp(T(1), shift));
        }
    }
    for (int k = -100000; k <= 100000; ++k) {
        values.push_back(static_cast<T>(k));
        values.push_back(static_cast<T>(k) / T(1000));
    }
    return values;
}

// Texts that are no shortest text: many digits, huge and tiny exponents, points and signs in
// odd places, letters, the midpoints between neighbouring values written out in full.
template <typename T>
std::vector<std::string> OddTexts(std::mt19937_64& random, std::uint64_t count) {
    std::vector<std::string> texts = {"",
                                      "-",
                                      ".",
                                      "-.",
                                      "e5",
                                      ".e5",
                                      "1e",
                                      "1e+",
                                      "1e-",
                                      "1.e5",
                                      "+1",
                                      " 1",
                                      "1 ",
                                      "0x1p3",
                                      "inf",
                                      "-inf",
                                      "infinity",
                                      "INF",
                                      "nan",
                                      "-nan",
                                      "nan(1)",
                                      "NaN",
                                      "1e999999",
                                      "1e-999999",
                                      "00000000000000000000000000001",
                                      "1.5E3",
                                      "1,5",
                                      "--1",
                                      "0.000000000000000000000000000000000000000000000000001"};
    const char* alphabet = "0123456789.e-+";
    for (std::uint64_t n = 0; n < count; ++n) {
        std::string text;
        if (random() % 2 == 0) {
            const int length = 1 + static_cast<int>(random() % 12);
            for (int k = 0; k < length; ++k) {
                text += alphabet[random() % 14];
            }
        } else {
            if (random() % 4 == 0) {
                text += '-';
            }
            const int digits = 1 + static_cast<int>(random() % 40);
            const int point = static_cast<int>(random() % (digits + 1));
            for (int k = 0; k < digits; ++k) {
                if (k == point) {
                    text += '.';
                }
                text += static_cast<char>('0' + random() % 10);
            }
            if (random() % 2 == 0) {
                text += 'e' + std::to_string(static_cast<int>(random() % 800) - 400);
            }
        }
        texts.push_back(text);
    }
    // Exactly halfway between two neighbouring values: the reading must round to even.
    for (std::uint64_t n = 0; n < count / 4; ++n) {
        const T a = std::fabs(FromBits<T>(random()));
        if (!std::isfinite(a) ||
            !std::isfinite(std::nextafter(a, std::numeric_limits<T>::infinity()))) {
            continue;
        }
        const long double mid =
            (static_cast<long double>(a) + std::nextafter(a, std::numeric_limits<T>::infinity())) /
            2;
        char buffer[128];
        std::snprintf(buffer, sizeof buffer, "%.40Le", mid);
        texts.push_back(buffer);
    }
    return texts;
}

template <typename T>
void CheckRandom(std::uint64_t count, std::uint64_t seed, Checker<T>& checker) {
    std::mt19937_64 random(seed);
    for (std::uint64_t n = 0; n < count; ++n) {
        checker.TextAndReading(FromBits<T>(random()));
    }
    for (const T v : EdgeValues<T>()) {
        checker.TextAndReading(v);
    }
    for (const std::string& text : OddTexts<T>(random, count / 4)) {
        checker.Read(text, std::chars_format::general);
        checker.Read(text, std::chars_format::fixed);
    }
}

TEST(NumberTextIdentity, FloatsAsTheStandardLibraryWritesAndReadsThem) {
    const Scale scale = ScaleOfRun();
    Checker<float> checker;
    CheckRandom<float>(1'000'000 * scale.times, 1, checker);
    EXPECT_EQ(checker.Faults(), 0u);
}

TEST(NumberTextIdentity, DoublesAsTheStandardLibraryWritesAndReadsThem) {
    const Scale scale = ScaleOfRun();
    Checker<double> checker;
    CheckRandom<double>(1'000'000 * scale.times, 2, checker);
    EXPECT_EQ(checker.Faults(), 0u);
}

// The weights of the Hebb rule after P patterns are m / P for m from -P to P: every one of them,
// and every time step and model time a run can reach, as memories and prints write them.
TEST(NumberTextIdentity, TheValuesAMemoryHolds) {
    Checker<float> checker;
    for (int p = 1; p <= 255; ++p) {
        for (int m = -p; m <= p; ++m) {
            checker.TextAndReading(static_cast<float>(m) / static_cast<float>(p));
        }
    }
    for (int bar = 1; bar <= 10; ++bar) {
        const float step = static_cast<float>(bar / 10.0);
        float time = 0;
        for (int k = 0; k < 100000; ++k) {
            time += step;
            checker.TextAndReading(time);
        }
    }
    EXPECT_EQ(checker.Faults(), 0u);
}

TEST(NumberTextIdentity, EveryFloatWhenAskedFor) {
    if (!ScaleOfRun().everyFloat) {
        GTEST_SKIP() << "MNEMORA_NUMBER_CHECKS=all tries every float";
    }
    const unsigned threads = std::max(1u, std::min(6u, std::thread::hardware_concurrency()));
    std::atomic<std::uint64_t> faults{0};
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([t, threads, &faults] {
            Checker<float> checker;
            for (std::uint64_t bits = t; bits < (std::uint64_t{1} << 32); bits += threads) {
                checker.TextAndReading(FromBits<float>(bits));
            }
            faults += checker.Faults();
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    EXPECT_EQ(faults.load(), 0u);
}

}  // namespace
}  // namespace mnemora::session
