/*
 * Checks which texts the pattern reader accepts, the exact messages for those it refuses, and how
 * it treats the file itself. Tables of texts go straight to ParsePatternNumbers, once for each
 * piece size, so parsing is tested without a disk. The later tests create real files, folders,
 * links and pipes in a temporary folder and go through ReadPatternNumbers. Both return a
 * PatternRead, which holds the values on success and an error text with no values on failure. The
 * caller says how many numbers it needs, and what follows them must neither be judged nor make the
 * reading longer.
 */
#include "patterns/pattern_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "pattern_test_support.h"

namespace mnemora {
namespace {

using test::TempFolder;
using test::WorkingDirectory;
using Values = std::vector<std::uint8_t>;

// Serves for the messages alone; the table tests hand over their text directly, so no such file
// has to exist.
const std::string Name = "/data/pattern2";
const std::string Rule =
    " A number must be a whole number from 0 to 255, written in decimal digits.";

std::string At(int line, int column, const std::string& what) {
    return "The pattern file " + Name + ", line " + std::to_string(line) + ", column " +
           std::to_string(column) + ": " + what + Rule;
}

// Piece sizes the parser is fed with: the result must not depend on where a piece ends,
// a CR LF pair split between two pieces included.
const std::size_t PieceSizes[] = {0, 1, 2, 3, 5, 4096};

// ---- Texts the reader accepts -------------------------------------------------------------

struct Accepted {
    const char* name;
    std::string text;
    // How many numbers are asked for. The text may hold more, but `values` has exactly this many.
    std::size_t count;
    Values values;
};

void PrintTo(const Accepted& c, std::ostream* os) {
    *os << c.name;
}

class ReaderAccepts : public testing::TestWithParam<Accepted> {};

TEST_P(ReaderAccepts, TheNumbersInFileOrder) {
    const Accepted& c = GetParam();
    for (const std::size_t piece : PieceSizes) {
        // The messages name the "letter A" passed here when numbers run out; the parser itself is
        // told a count and no letter index.
        const PatternRead read = ParsePatternNumbers(c.text, c.count, "letter A", Name, piece);
        EXPECT_TRUE(read.ok()) << "piece size " << piece << ": " << read.error;
        EXPECT_EQ(read.values, c.values) << "piece size " << piece;
    }
}

// One comma may stand before the first number or after the last, and blanks or line ends may
// surround it. Leading zeros do not count towards the size: 0255 is 255, and a long run of zeros
// before a 7 is 7, so a limit on the number of digits would be wrong. When no numbers are needed,
// even a text without any is accepted.
INSTANTIATE_TEST_SUITE_P(
    Separators, ReaderAccepts,
    testing::Values(Accepted{"Commas", "1,0,2", 3, {1, 0, 2}},
                    Accepted{"BlanksAndTabs", "1 \t 0\t\t2", 3, {1, 0, 2}},
                    Accepted{"LineEndsOfEveryKind", "1\n0\r\n2\r3\n\n\r\n4", 5, {1, 0, 2, 3, 4}},
                    Accepted{"CommaWithBlanksAround", "1 , 0 ,\t2", 3, {1, 0, 2}},
                    Accepted{"CommaAtEachLineEnd", "1,0,\r\n2,3,\n4,", 5, {1, 0, 2, 3, 4}},
                    Accepted{"LeadingSeparators", " \n,1,2", 2, {1, 2}},
                    Accepted{"TrailingCommaAtTheEnd", "1,2,", 2, {1, 2}},
                    Accepted{"LeadingZeros",
                             "000,001,0255,00000000000000000000000000000007",
                             4,
                             {0, 1, 255, 7}},
                    Accepted{"EndOfFileEndsTheLastNumber", "255", 1, {255}},
                    Accepted{"NothingNeeded", "not even numbers", 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Numbers after the ones asked for are never looked at.
INSTANTIATE_TEST_SUITE_P(AfterTheNeededNumbers, ReaderAccepts,
                         testing::Values(Accepted{"Rubbish", "1,2,x", 2, {1, 2}},
                                         Accepted{"OutOfRange", "1 2 256", 2, {1, 2}},
                                         Accepted{"EmptyItem", "1,2,,", 2, {1, 2}},
                                         Accepted{"NulByte", std::string("1,2,\0", 5), 2, {1, 2}}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Texts the reader refuses ------------------------------------------------------------

struct Refused {
    const char* name;
    std::string text;
    std::size_t count;
    // The complete text of the error, compared character by character.
    std::string message;
};

void PrintTo(const Refused& c, std::ostream* os) {
    *os << c.name;
}

class ReaderRefuses : public testing::TestWithParam<Refused> {};

TEST_P(ReaderRefuses, WithAMessageSayingWhatAndWhere) {
    const Refused& c = GetParam();
    for (const std::size_t piece : PieceSizes) {
        const PatternRead read = ParsePatternNumbers(c.text, c.count, "letter B", Name, piece);
        EXPECT_FALSE(read.ok()) << "piece size " << piece;
        EXPECT_EQ(read.error, c.message) << "piece size " << piece;
        // Numbers read before the fault are dropped too: "0,256" must not hand back the 0.
        EXPECT_TRUE(read.values.empty()) << "piece size " << piece;
    }
}

// The bad item is quoted as it stands in the text, cut to 20 characters and "..." when longer,
// with bytes that are not printable ASCII written as \x and two hex digits. An empty item is
// placed at the second comma: column 5 in "1,2,,3". In "12\0003" the octal escape takes three
// digits, so the text is 1, 2, NUL, 3, which is why its length is 4. The 100000 letters x span
// many pieces even at a piece size of 4096.
INSTANTIATE_TEST_SUITE_P(
    Items, ReaderRefuses,
    testing::Values(
        Refused{"AboveTwoFiftyFive", "0,256", 2, At(1, 3, "\"256\" is larger than 255.")},
        Refused{"HugeNumber", "0 99999999999999999999999999", 2,
                At(1, 3, "\"99999999999999999999...\" is larger than 255.")},
        Refused{"Negative", "-1", 1, At(1, 1, "\"-1\" is not a number from 0 to 255.")},
        Refused{"PlusSign", "+1", 1, At(1, 1, "\"+1\" is not a number from 0 to 255.")},
        Refused{"Fraction", "1.5", 1, At(1, 1, "\"1.5\" is not a number from 0 to 255.")},
        Refused{"Exponent", "1e2", 1, At(1, 1, "\"1e2\" is not a number from 0 to 255.")},
        Refused{"Letter", "x", 1, At(1, 1, "\"x\" is not a number from 0 to 255.")},
        Refused{"Quoted", "\"1\"", 1, At(1, 1, "\"\"1\"\" is not a number from 0 to 255.")},
        Refused{"EmptyItem", "1,2,,3", 4, At(1, 5, "two commas have no number between them.")},
        Refused{"BlankItem", "1, ,3", 3, At(1, 4, "two commas have no number between them.")},
        Refused{"NulByte", std::string("1,\0", 3), 2,
                At(1, 3, "\"\\x00\" is not a number from 0 to 255.")},
        Refused{"NulAfterDigits", std::string("12\0003", 4), 1,
                At(1, 1, "\"12\\x003\" is not a number from 0 to 255.")},
        Refused{"NonAscii", "\xC2\xBD", 1,
                At(1, 1, "\"\\xC2\\xBD\" is not a number from 0 to 255.")},
        Refused{"FormFeedIsNoSeparator", "1\f2", 1,
                At(1, 1, "\"1\\x0C2\" is not a number from 0 to 255.")},
        Refused{"NeededNumberRunsIntoRubbish", "1,2x", 2,
                At(1, 3, "\"2x\" is not a number from 0 to 255.")},
        Refused{"LongRubbishIsCutShort", std::string(100000, 'x'), 1,
                At(1, 1, "\"xxxxxxxxxxxxxxxxxxxx...\" is not a number from 0 to 255.")}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Places, ReaderRefuses,
                         testing::Values(Refused{"AfterLineFeeds", "1\n2\n 3 x", 4,
                                                 At(3, 4, "\"x\" is not a number from 0 to 255.")},
                                         Refused{"AfterCrLf", "1\r\n2\r\n 3 x", 4,
                                                 At(3, 4, "\"x\" is not a number from 0 to 255.")},
                                         Refused{"AfterCarriageReturns", "1\r2\r 3 x", 4,
                                                 At(3, 4, "\"x\" is not a number from 0 to 255.")},
                                         Refused{"EmptyLinesCount", "1\n\n\r\n\r\t-3", 2,
                                                 At(5, 2, "\"-3\" is not a number from 0 to 255.")},
                                         Refused{"TabIsOneColumn", "\t\t300", 1,
                                                 At(1, 3, "\"300\" is larger than 255.")}),
                         [](const auto& info) { return std::string(info.param.name); });

// With too few numbers there is no place to name, so the message gives the counts instead and
// leaves out Rule. It says "1 number" but "0 numbers", and a comma at the end of the text adds
// nothing to the count.
INSTANTIATE_TEST_SUITE_P(
    TooShort, ReaderRefuses,
    testing::Values(
        Refused{"Empty", "", 2,
                "The pattern file /data/pattern2 ends after 0 numbers, but letter B needs 2."},
        Refused{"OnlySeparators", " ,\n", 2,
                "The pattern file /data/pattern2 ends after 0 numbers, but letter B needs 2."},
        Refused{"OneNumber", "7", 2,
                "The pattern file /data/pattern2 ends after 1 number, but letter B needs 2."},
        Refused{"TrailingComma", "1,2,3,", 4,
                "The pattern file /data/pattern2 ends after 3 numbers, but letter B needs 4."}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The file itself ---------------------------------------------------------------------

TEST(PatternFile, IsPattern2InTheWorkingDirectory) {
    EXPECT_EQ(PatternFile(), std::filesystem::path(".") / "pattern2");
    // Comparing paths ignores how they are spelled in some details, so the text is checked as
    // well.
    EXPECT_EQ(PatternFile().string(), "./pattern2");
}

TEST(ReadPatternNumbers, ReadsAFileAndNamesItByItsFullPathWhenOpenedRelatively) {
    TempFolder dir;
    dir.Write("pattern2", "1,2\n3");
    // Makes the relative path from PatternFile() lead to the file just written. It is destroyed
    // before `dir`, being declared after it.
    const WorkingDirectory here(dir.path());
    // Taken after the change of folder, and from current_path(), since that is the spelling the
    // message is expected to use even if the temporary folder is reached through a link.
    const std::string full = (std::filesystem::current_path() / "pattern2").string();

    const PatternRead read = ReadPatternNumbers(PatternFile(), 3, "letter A");
    EXPECT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(read.values, (Values{1, 2, 3}));

    // The same file with one number more than it holds, to get a message and see the path in it.
    const PatternRead shortRead = ReadPatternNumbers(PatternFile(), 4, "letter A");
    EXPECT_EQ(shortRead.error,
              "The pattern file " + full + " ends after 3 numbers, but letter A needs 4.");
    EXPECT_EQ(PatternFileName(PatternFile()), full);
}

TEST(ReadPatternNumbers, MissingFile) {
    TempFolder dir;
    const auto path = dir.path() / "pattern2";
    const PatternRead read = ReadPatternNumbers(path, 156, "letter A");
    EXPECT_EQ(read.error, "The pattern file " + path.string() +
                              " cannot be opened: No such file or directory.");
    EXPECT_TRUE(read.values.empty());
}

TEST(ReadPatternNumbers, FolderNamedPattern2) {
    TempFolder dir;
    const auto path = dir.path() / "pattern2";
    // On Linux a folder can be opened for reading and fails at the first read, so this checks that
    // it is still reported as not opened.
    std::filesystem::create_directory(path);
    const PatternRead read = ReadPatternNumbers(path, 156, "letter A");
    EXPECT_EQ(read.error,
              "The pattern file " + path.string() + " cannot be opened: Is a directory.");
}

// A pipe would keep the load waiting for a writer: it is refused before it is opened.
TEST(ReadPatternNumbers, PipeNamedPattern2) {
#if defined(__EMSCRIPTEN__)
    // GTEST_SKIP returns from the test, so the mkfifo call below is not reached on this platform.
    GTEST_SKIP() << "node's emulation of the machine's files, which the WebAssembly tests read "
                    "through, has no named pipes";
#endif
    TempFolder dir;
    const auto path = dir.path() / "pattern2";
    // The owner may read and write the pipe, so the refusal cannot come from its permissions. No
    // writer ever opens it, so a plain open for reading would hang the test.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const PatternRead read = ReadPatternNumbers(path, 156, "letter A");
    EXPECT_EQ(read.error,
              "The pattern file " + path.string() + " cannot be opened: it is not a regular file.");
}

// A link is followed to the file it names.
TEST(ReadPatternNumbers, LinkToAPatternFile) {
    TempFolder dir;
    dir.Write("letters", "4 5 6");
    const auto path = dir.path() / "pattern2";
    // The target is relative and is resolved from the folder the link lies in, not from the
    // working directory, so it finds "letters" in `dir`.
    std::filesystem::create_symlink("letters", path);
    const PatternRead read = ReadPatternNumbers(path, 3, "letter A");
    EXPECT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(read.values, (Values{4, 5, 6}));
}

TEST(ReadPatternNumbers, UnreadableFile) {
#if defined(__EMSCRIPTEN__)
    GTEST_SKIP() << "node's emulation of the machine's files, which the WebAssembly tests read "
                    "through, does not check permissions";
#endif
    TempFolder dir;
    const auto path = dir.Write("pattern2", test::PatternText(1));
    // Replaces the permissions with none, so that even the owner may not read the file.
    std::filesystem::permissions(path, std::filesystem::perms::none);
    // Asks the system instead of checking for root, because root may read the file whatever its
    // permissions. Without this the test would fail there for no fault of the reader.
    if (::access(path.c_str(), R_OK) == 0) {
        GTEST_SKIP() << "the file stays readable (running as root?)";
    }
    const PatternRead read = ReadPatternNumbers(path, 156, "letter A");
    EXPECT_EQ(read.error,
              "The pattern file " + path.string() + " cannot be opened: Permission denied.");
}

// Only what a load needs is read, however large the file.
TEST(ReadPatternNumbers, TakesOnlyTheStartOfAHugeFile) {
    TempFolder dir;
    const auto path = dir.path() / "pattern2";
    {
        std::string block;
        // Stops at the first multiple of the 9-byte line that reaches 1 MiB, so 100 blocks make at
        // least 100 MiB and a block never ends inside a number.
        while (block.size() < (1u << 20)) {
            block += "1,0,255,\n";
        }
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        for (int i = 0; i < 100; ++i) {
            ASSERT_EQ(std::fwrite(block.data(), 1, block.size(), f), block.size());
        }
        // Writes out what is still buffered; the size check and the reading below need the whole
        // file.
        std::fclose(f);
    }
    ASSERT_GE(std::filesystem::file_size(path), 100u << 20);

    const PatternRead read = ReadPatternNumbers(path, 26 * 156, "letter Z");
    ASSERT_TRUE(read.ok()) << read.error;
    ASSERT_EQ(read.values.size(), 26u * 156u);
    EXPECT_EQ(read.values[0], 1);
    EXPECT_EQ(read.values[2], 255);
    // The 4056 numbers fill 1352 lines of 9 bytes, 12168 bytes in all. The limit of 4 * 4056 =
    // 16224 leaves a little room above that and is far below the size of the file.
    EXPECT_LE(read.bytesRead, 4 * 26 * 156u);
}

TEST(ReadPatternNumbers, StopsRightAfterTheLastNeededNumber) {
    // The comma has to be read, since until then the 20 could go on with another digit. The 30
    // after it must stay untouched.
    const PatternRead read = ParsePatternNumbers("10,20,30,40", 2, "letter A", Name);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.bytesRead, 6u);  // "10,20" and the comma that ends the 20
}

}  // namespace
}  // namespace mnemora
