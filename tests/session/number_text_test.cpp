// Number and JSON texts of the lab's output.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "engine/bit_cast.h"
#include "engine/update_step.h"
#include "session/number_text.h"
#include "session/readouts.h"

namespace mnemora::session {
namespace {

// Pins the texts the lab writes and those it reads: numbers in their shortest form, JSON strings,
// byte strings quoted for messages, time steps and plain decimals. Several tests are tables of an
// input and its result, where an empty optional stands for a refused text. The last test hashes a
// long run of generated texts, so it can tell that some text changed but not which one.
TEST(ShortestText, FloatsReadBackExactlyFromTheShortestText) {
    EXPECT_EQ(ShortestText(0.1f), "0.1");
    EXPECT_EQ(ShortestText(-1.0f), "-1");
    EXPECT_EQ(ShortestText(0.0f), "0");
    EXPECT_EQ(ShortestText(0.333333343f), "0.33333334");
    // The long literal is the float nearest to -0.9, so one digit is enough to read it back.
    EXPECT_EQ(ShortestText(-0.8999999761581421f), "-0.9");
    // Needs the float overload: the same value widened to double would take many more digits,
    // since 0.6f is not the double nearest to 0.6.
    EXPECT_EQ(ShortestText(static_cast<float>(0.6)), "0.6");
    for (const float value :
         {0.1f, 1.0f / 3.0f, 0.4122f, -0.998894f, 1e-20f, std::numeric_limits<float>::denorm_min(),
          std::numeric_limits<float>::max()}) {
        const std::string text = ShortestText(value);
        // Exact equality is meant, without a tolerance, down to the smallest subnormal and up to
        // the largest finite float.
        EXPECT_EQ(std::strtof(text.c_str(), nullptr), value) << text;
    }
}

TEST(ShortestText, Doubles) {
    EXPECT_EQ(ShortestText(-12168.0), "-12168");
    EXPECT_EQ(ShortestText(1.0 / 156.0), "0.00641025641025641");
}

TEST(JsonString, EscapesWhatJsonRequires) {
    EXPECT_EQ(JsonString(""), "\"\"");
    EXPECT_EQ(JsonString("255"), "\"255\"");
    EXPECT_EQ(JsonString("a\"b\\c\nd\x01"), "\"a\\\"b\\\\c\\nd\\u0001\"");
}

// A byte string and the text that quotes it in a message.
struct QuotedCase {
    // Becomes the test's name through the lambda below, so it must be unique and made of
    // characters gtest allows there.
    const char* name;
    // A std::string, because the bytes may include NUL; such rows pass the length too, or the text
    // would end at the first NUL.
    std::string bytes;
    // Counts bytes of the input, not characters of the quoted text: three NULs with limit 2 give
    // two whole escapes and then the dots.
    std::size_t limit;
    const char* quoted;
};
class QuotedTextTest : public ::testing::TestWithParam<QuotedCase> {};

TEST_P(QuotedTextTest, EscapesEveryByteThatIsNotPrintableUtf8) {
    EXPECT_EQ(QuotedText(GetParam().bytes, GetParam().limit), GetParam().quoted);
}

// The largest size_t, so rows that use it test the escaping without a cut.
constexpr std::size_t All = std::string_view::npos;

// Well-formed characters stay as they are, and broken sequences are escaped byte by byte. Some
// well-formed ones are escaped too: C1 controls, the line separator, direction controls, the byte
// order mark and a noncharacter. A cut falls between characters: "a" and a two-byte letter make 3
// bytes, so limit 2 keeps the "a" alone. Literals such as "\x92" "1" are split because a hex
// escape would otherwise take in the digit after it.
INSTANTIATE_TEST_SUITE_P(
    Bytes, QuotedTextTest,
    ::testing::Values(
        QuotedCase{"Empty", "", All, "\"\""}, QuotedCase{"Ascii", "letter A", All, "\"letter A\""},
        QuotedCase{"ANulAndAnFF", std::string("\x00\xFF", 2), All, "\"\\x00\\xFF\""},
        QuotedCase{"TabAndDelete", "a\tb\x7F", All, "\"a\\x09b\\x7F\""},
        QuotedCase{"TwoByteLetter", "\xC3\xA9t\xC3\xA9", All, "\"\xC3\xA9t\xC3\xA9\""},  // été
        QuotedCase{"MinusSign",
                   "\xE2\x88\x92"
                   "1",
                   All,
                   "\"\xE2\x88\x92"
                   "1\""},
        QuotedCase{"FourByteCharacter", "\xF0\x9F\x98\x80", All, "\"\xF0\x9F\x98\x80\""},
        QuotedCase{"HighestCharacter", "\xF4\x8F\xBF\xBD", All, "\"\xF4\x8F\xBF\xBD\""},
        QuotedCase{"AStrayContinuation",
                   "a\x80"
                   "b",
                   All, "\"a\\x80b\""},
        QuotedCase{"ALeadCutShort", "\xC3", All, "\"\\xC3\""},
        QuotedCase{"ALeadBeforeAscii", "\xC3(", All, "\"\\xC3(\""},
        QuotedCase{"ThreeBytesCutShort", "\xE2\x88", All, "\"\\xE2\\x88\""},
        QuotedCase{"OverlongSlash", "\xC0\xAF", All, "\"\\xC0\\xAF\""},
        QuotedCase{"OverlongThreeBytes", "\xE0\x80\xAF", All, "\"\\xE0\\x80\\xAF\""},
        QuotedCase{"Surrogate", "\xED\xA0\x80", All, "\"\\xED\\xA0\\x80\""},
        QuotedCase{"BeyondTheLastCharacter", "\xF4\x90\x80\x80", All, "\"\\xF4\\x90\\x80\\x80\""},
        QuotedCase{"NoLeadOfFive", "\xF8\x88\x80\x80\x80", All, "\"\\xF8\\x88\\x80\\x80\\x80\""},
        QuotedCase{"C1NextLine",
                   "a\xC2\x85"
                   "b",
                   All, "\"a\\xC2\\x85b\""},
        QuotedCase{"C1Csi",
                   "\xC2\x9B"
                   "2J",
                   All, "\"\\xC2\\x9B2J\""},
        QuotedCase{"NoBreakSpaceStays", "\xC2\xA0", All, "\"\xC2\xA0\""},
        QuotedCase{"LineSeparator", "\xE2\x80\xA8", All, "\"\\xE2\\x80\\xA8\""},
        QuotedCase{"RightToLeftOverride",
                   "ab\xE2\x80\xAE"
                   "cd",
                   All, "\"ab\\xE2\\x80\\xAEcd\""},
        QuotedCase{"RightToLeftIsolate", "\xE2\x81\xA7", All, "\"\\xE2\\x81\\xA7\""},
        QuotedCase{"ByteOrderMark",
                   "\xEF\xBB\xBF"
                   "x",
                   All, "\"\\xEF\\xBB\\xBFx\""},
        QuotedCase{"Noncharacter", "\xEF\xBF\xBF", All, "\"\\xEF\\xBF\\xBF\""},
        QuotedCase{"CutAtTheLimit", "abcdef", 3, "\"abc...\""},
        QuotedCase{"ExactlyTheLimit", "abc", 3, "\"abc\""},
        QuotedCase{"NeverInsideACharacter", "a\xC3\xA9", 2, "\"a...\""},
        QuotedCase{"ACharacterThatFits", "a\xC3\xA9", 3, "\"a\xC3\xA9\""},
        QuotedCase{"EscapesCountTheirBytes", std::string("\x00\x00\x00", 3), 2,
                   "\"\\x00\\x00...\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TimeStepTenths, TheScrollBarsTenSteps) {
    struct Row {
        const char* text;
        std::optional<int> tenths;
    };
    // Accepted values are whole tenths from 1 to 10, however written: "0.10" gives 1 and "1."
    // gives 10. "0.05" and "0.15" are refused, not rounded.
    for (const Row& row :
         {Row{"0.1", 1},   Row{".1", 1},    Row{"0.10", 1}, Row{"00.5", 5}, Row{"0.9", 9},
          Row{"1", 10},    Row{"1.0", 10},  Row{"1.", 10},  Row{"0", {}},   Row{"0.0", {}},
          Row{"0.05", {}}, Row{"0.15", {}}, Row{"1.1", {}}, Row{"2", {}},   Row{"10", {}},
          Row{"-0.5", {}}, Row{"0,5", {}},  Row{".", {}},   Row{"", {}},    Row{"0.5x", {}}}) {
        EXPECT_EQ(TimeStepTenths(row.text), row.tenths) << row.text;
    }
}

TEST(DecimalNumber, DigitsWithAtMostOnePointWithinTheRange) {
    struct Row {
        const char* text;
        std::optional<double> value;
    };
    // Both ends of the range belong to it: 0 and 1000 pass, 1000.5 does not. Signs, exponents, hex
    // and "inf" are refused although strtod would read them.
    for (const Row& row :
         {Row{"1", 1.0}, Row{"0.5", 0.5}, Row{".25", 0.25}, Row{"3.", 3.0}, Row{"007", 7.0},
          Row{"1000", 1000.0}, Row{"0", 0.0}, Row{"1000.5", {}}, Row{"-1", {}}, Row{"+1", {}},
          Row{"1e2", {}}, Row{"1.2.3", {}}, Row{".", {}}, Row{"", {}}, Row{" 1", {}},
          Row{"0x1", {}}, Row{"inf", {}}}) {
        EXPECT_EQ(DecimalNumber(row.text, 0.0, 1000.0), row.value) << row.text;
    }
    EXPECT_EQ(DecimalNumber("0.1", 0.0, 1.0), 0.1);  // the double nearest a tenth
}

// The number texts of the same values on every build: ShortestText and ReadNumber, the time
// display's DisplayText and the inspector's energy and overlap texts, over 400,000 values drawn
// by a generator the standard fixes bit for bit. The hash is that of the native build, where
// ShortestText and ReadNumber give what std::to_chars and std::from_chars give (the identity
// test); the WebAssembly build, whose standard library differs, must give the same bytes.
TEST(NumberTexts, TheSameBytesOnEveryBuild) {
    std::uint64_t hash = 14695981039346656037u;  // FNV-1a
    auto add = [&hash](const std::string& text) {
        // The newline marks where a text ends, so "1" then "23" hashes differently from "12" then
        // "3".
        for (const char c : text + "\n") {
            // The cast keeps a byte of 0x80 or more from being sign-extended where char is signed,
            // which would make the hash depend on the platform.
            hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
        }
    };
    std::mt19937_64 random(19);
    for (int n = 0; n < 100000; ++n) {
        // The values are cut straight from the raw bits, because the results of the standard's
        // distributions may differ between libraries.
        const std::uint64_t bits = random();
        const auto f = BitCast<float>(static_cast<std::uint32_t>(bits));
        const auto d = BitCast<double>(bits);
        const std::string ft = ShortestText(f);
        const std::string dt = ShortestText(d);
        // Set before the reads, so that a read which leaves its argument alone still hashes a
        // known value.
        float fr = 0;
        double dr = 0;
        ReadNumber(ft.data(), ft.data() + ft.size(), fr);
        ReadNumber(dt.data(), dt.data() + dt.size(), dr);
        // The values read back enter as bits, which tells -0 from 0.
        add(ft + " " + dt + " " + std::to_string(BitCast<std::uint32_t>(fr)) + " " +
            std::to_string(BitCast<std::uint64_t>(dr)));
        add(DisplayText(f));
        // Cast to signed before the subtraction, which would wrap in unsigned arithmetic. The
        // energies run from about -20618.6 to 20618.5.
        const double energy =
            static_cast<double>(static_cast<std::int64_t>(bits % 4000000) - 2000000) / 97.0;
        // The remainder runs from 0 to 312, so m runs from -1 to 1 in steps of 1/156.
        const double m = static_cast<double>(static_cast<int>(bits % 313) - 156) / 156.0;
        add(EnergyText(energy) + " " + EnergyChangeText(energy) + " " +
            OverlapText(
                Overlap{m, static_cast<int>(bits % 157), 156 - static_cast<int>(bits % 157)}, false,
                false));
    }
    // Changing the seed, the number of rounds, the order of the add calls or any of the texts
    // changes this value.
    EXPECT_EQ(hash, 2879048539938431104u);
}

}  // namespace
}  // namespace mnemora::session
