/*
 * Tests how a text in the letter box becomes a letter index, and how ApplyLetter brings that
 * letter's block of a pattern file onto the grid and into the network. A test writes a file into a
 * temporary folder, fills a Session's box, calls ApplyLetter and compares the state with a copy
 * taken before. A load replaces cells, State and Potential and zeroes the time; an empty box
 * clears the grid and keeps the time; a text that is no letter changes nothing; a file failure
 * empties the box and leaves the rest. A test that loads repeatedly must refill the box first,
 * because a load empties it.
 */
#include "patterns/letters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/bit_cast.h"
#include "engine/storage.h"
#include "pattern_test_support.h"

namespace mnemora {
namespace {

using test::Bitmap;
using test::DistinctBitmap;
using test::GridOf;
using test::Layout;
using test::PatternText;
using test::TempFolder;

// ---- LetterIndex ---------------------------------------------------------------------------

struct IndexCase {
    // Becomes the end of the test's name, so GoogleTest needs it unique and made of letters,
    // digits and underscores.
    const char* name;
    std::string text;
    // 1 to 26 for A to Z, 0 for the empty text, -1 for a text that is no letter.
    int index;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// IndexCase. Without it a failing case is printed as raw bytes.
void PrintTo(const IndexCase& c, std::ostream* os) {
    *os << c.name;
}

class LetterIndexOf : public testing::TestWithParam<IndexCase> {};

TEST_P(LetterIndexOf, Text) {
    EXPECT_EQ(LetterIndex(GetParam().text), GetParam().index);
}

// '@' and '[' are the ASCII neighbours of 'A' and 'Z' and catch a range check that is off by one.
// The NUL case gives its length, 2, because a string built from the bare literal would stop at the
// NUL and equal "A". The umlaut is two bytes long, neither of them a capital letter.
INSTANTIATE_TEST_SUITE_P(Texts, LetterIndexOf,
                         testing::Values(IndexCase{"Empty", "", 0}, IndexCase{"A", "A", 1},
                                         IndexCase{"B", "B", 2}, IndexCase{"M", "M", 13},
                                         IndexCase{"Z", "Z", 26}, IndexCase{"LowerCase", "a", -1},
                                         IndexCase{"LowerZ", "z", -1}, IndexCase{"Digit", "1", -1},
                                         IndexCase{"Blank", " ", -1}, IndexCase{"BeforeA", "@", -1},
                                         IndexCase{"AfterZ", "[", -1},
                                         IndexCase{"TwoLetters", "AB", -1},
                                         IndexCase{"LetterAndBlank", "A ", -1},
                                         IndexCase{"LetterAndNul", std::string("A\0", 2), -1},
                                         IndexCase{"Umlaut", "\xC3\x84", -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Loading ---------------------------------------------------------------------------------

// A started network with a stored pattern, something on the grid and time on the clock, so
// that every change a load makes, or must not make, shows.
struct Session {
    Network net;
    CellGrid grid;
    // 2.5 is exact in a float, so tests can compare it with EXPECT_EQ to show that the time was
    // left alone.
    float elapsed = 2.5f;
    std::string box;

    Session() {
        StartNetwork(net, grid);
        net.TimeStep = 0.3f;
        for (int k : {0, 5, 77, 155}) {
            ToggleCell(net, grid, k);
        }
        StorePattern(net, grid);
        // Toggled after StorePattern, so the grid differs from the stored pattern in cell 40.
        ToggleCell(net, grid, 40);
        // Neither 1 nor -1, the two potentials a load or a clear writes, so a network that was
        // wrongly read back from the grid shows here.
        net.Potential[3] = 0.25f;
    }
};

// Floats are compared by their bits, which is stricter than ==: 0.0 and -0.0 differ, and a NaN
// equals itself when its bits are the same.
void ExpectSameNetwork(const Network& a, const Network& b) {
    EXPECT_EQ(a.State, b.State);
    for (int i = 0; i < NeuronCount; ++i) {
        EXPECT_EQ(BitCast<std::uint32_t>(a.Potential[i]), BitCast<std::uint32_t>(b.Potential[i]))
            << "potential " << i;
    }
    EXPECT_EQ(a.Weights, b.Weights);
    EXPECT_EQ(a.PatternCount, b.PatternCount);
    EXPECT_EQ(BitCast<std::uint32_t>(a.TimeStep), BitCast<std::uint32_t>(b.TimeStep));
}

// After a load the grid shows the bitmap and the network agrees with it exactly.
void ExpectLoaded(const Session& s, const Network& before, const Bitmap& bitmap) {
    EXPECT_EQ(s.grid, GridOf(bitmap));
    for (int k = 0; k < NeuronCount; ++k) {
        // Bitmap value 1 stands for State 1; whatever else stands for -1, not for 0. Potential
        // must hold the same number as a float.
        const int expected = bitmap[static_cast<std::size_t>(k)] == 1 ? 1 : -1;
        EXPECT_EQ(s.net.State[k], expected) << "cell " << k;
        EXPECT_EQ(BitCast<std::uint32_t>(s.net.Potential[k]),
                  BitCast<std::uint32_t>(static_cast<float>(expected)))
            << "cell " << k;
    }
    // The bits of +0.0; a time of -0.0 would fail.
    EXPECT_EQ(BitCast<std::uint32_t>(s.elapsed), 0u);
    // A load uses up the letter, which is why the tests fill the box again before the next call.
    EXPECT_EQ(s.box, "");
    EXPECT_EQ(s.net.Weights, before.Weights);
    EXPECT_EQ(s.net.PatternCount, before.PatternCount);
    EXPECT_EQ(s.net.TimeStep, before.TimeStep);
}

TEST(ApplyLetter, LoadsEveryLetterFromItsOwnBlock) {
    TempFolder dir;
    const auto file = dir.Write("pattern2", PatternText(26));
    Session s;
    // One Session serves the whole alphabet, so from B on a letter is loaded over the previous one
    // and must leave no cell of it behind.
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        SCOPED_TRACE(letter);
        const Network before = s.net;
        s.box = std::string(1, letter);
        // The previous load zeroed the time. Without a new value the check for zero would prove
        // nothing after A.
        s.elapsed = 4.0f;
        const LetterResult r = ApplyLetter(s.net, s.grid, s.elapsed, s.box, file);
        EXPECT_EQ(r.outcome, LetterOutcome::Loaded);
        EXPECT_EQ(r.message, "");
        // Blocks are counted from 1: for 'C' this is 'C' - 'A' + 1 = 3.
        ExpectLoaded(s, before, DistinctBitmap(letter - 'A' + 1));
    }
}

TEST(ApplyLetter, OnlyExactlyOnePaintsACellOn) {
    TempFolder dir;
    std::string text;
    for (int k = 0; k < NeuronCount; ++k) {
        // 10 and 11 begin with the digit 1, and 255 is the largest number the file may hold; none
        // of them may count as 1. The seven values repeat through the 156 cells.
        const int v[] = {1, 0, 2, 255, 10, 11, 1};
        text += std::to_string(v[k % 7]) + ",";
    }
    const auto file = dir.Write("pattern2", text);
    Session s;
    const Network before = s.net;
    s.box = "A";
    ASSERT_EQ(ApplyLetter(s.net, s.grid, s.elapsed, s.box, file).outcome, LetterOutcome::Loaded);
    Bitmap expected(NeuronCount);
    for (int k = 0; k < NeuronCount; ++k) {
        // The ones stand at places 0 and 6 of the seven, so cells 0, 6, 7, 13, 14 and so on are
        // on.
        expected[static_cast<std::size_t>(k)] = (k % 7 == 0 || k % 7 == 6) ? 1 : 0;
    }
    ExpectLoaded(s, before, expected);
}

// The reader pays no attention to lines.
TEST(ApplyLetter, EveryLayoutOfTheFileGivesTheSameGrids) {
    TempFolder dir;
    const std::string oneLine = PatternText(26, Layout::AllOnOneLine);
    // Makes sure that the one-line layout really has no line feed; otherwise the comparison of
    // layouts would lose its extreme case.
    ASSERT_EQ(std::count(oneLine.begin(), oneLine.end(), '\n'), 0);
    const std::filesystem::path files[] = {
        dir.Write("rows", PatternText(26, Layout::RowPerLine)),
        dir.Write("numbers", PatternText(26, Layout::NumberPerLine)), dir.Write("line", oneLine)};
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        for (const auto& file : files) {
            // A fresh Session for each file, so a grid left by the file before cannot pass for
            // this one's result.
            Session s;
            s.box = std::string(1, letter);
            ASSERT_EQ(ApplyLetter(s.net, s.grid, s.elapsed, s.box, file).outcome,
                      LetterOutcome::Loaded);
            EXPECT_EQ(s.grid, GridOf(DistinctBitmap(letter - 'A' + 1)))
                << letter << " from " << file.filename();
        }
    }
}

TEST(ApplyLetter, TwoLoadsInARowBothSucceed) {
    TempFolder dir;
    const auto file = dir.Write("pattern2", PatternText(3));
    Session s;
    // C twice shows that loading the letter already on the grid works too; A afterwards goes back
    // to an earlier block of the file.
    for (const char* letter : {"C", "C", "A"}) {
        s.box = letter;
        EXPECT_EQ(ApplyLetter(s.net, s.grid, s.elapsed, s.box, file).outcome,
                  LetterOutcome::Loaded);
    }
    EXPECT_EQ(s.grid, GridOf(DistinctBitmap(1)));
}

TEST(ApplyLetter, SeesAChangedFileAtTheNextLoad) {
    TempFolder dir;
    const auto file = dir.Write("pattern2", PatternText(2));
    Session s;
    s.box = "B";
    ApplyLetter(s.net, s.grid, s.elapsed, s.box, file);
    std::string changed = PatternText(1);
    for (int k = 0; k < NeuronCount; ++k) {
        // Appends 156 numbers as block B, a 1 and then 155 zeros. Each brings its own comma in
        // front, which parts the first of them from block A.
        changed += k == 0 ? ",1" : ",0";
    }
    dir.Write("pattern2", changed);
    s.box = "B";
    ASSERT_EQ(ApplyLetter(s.net, s.grid, s.elapsed, s.box, file).outcome, LetterOutcome::Loaded);
    Bitmap onlyFirst(NeuronCount, 0);
    onlyFirst[0] = 1;
    // Fails if the second call reuses numbers kept from the first, since B then had another
    // bitmap.
    EXPECT_EQ(s.grid, GridOf(onlyFirst));
}

// The empty letter box clears the grid without opening the file.
TEST(ApplyLetter, EmptyBoxClearsTheGridWithoutAFile) {
    TempFolder dir;
    Session s;
    const Network before = s.net;
    s.box = "";
    // No file "none" was written, so an attempt to open it would give FileFailed instead of
    // Cleared.
    const LetterResult r = ApplyLetter(s.net, s.grid, s.elapsed, s.box, dir.path() / "none");
    EXPECT_EQ(r.outcome, LetterOutcome::Cleared);
    EXPECT_EQ(r.message, "");
    EXPECT_EQ(s.grid, CellGrid{});
    for (int k = 0; k < NeuronCount; ++k) {
        // A cleared cell is -1 in the network, just as an off cell is after a load.
        EXPECT_EQ(s.net.State[k], -1);
        EXPECT_EQ(BitCast<std::uint32_t>(s.net.Potential[k]), BitCast<std::uint32_t>(-1.0f));
    }
    // Unlike a load, clearing does not set the time back.
    EXPECT_EQ(s.elapsed, 2.5f);
    EXPECT_EQ(s.net.Weights, before.Weights);
    EXPECT_EQ(s.net.PatternCount, before.PatternCount);
}

class NotALetter : public testing::TestWithParam<std::string> {};

TEST_P(NotALetter, IsRefusedAndChangesNothing) {
    TempFolder dir;
    // The file is complete, so the refusal can come from the text in the box alone.
    const auto file = dir.Write("pattern2", PatternText(26));
    Session s;
    const Network before = s.net;
    const CellGrid grid = s.grid;
    s.box = GetParam();
    const LetterResult r = ApplyLetter(s.net, s.grid, s.elapsed, s.box, file);
    EXPECT_EQ(r.outcome, LetterOutcome::NotAValidLetter);
    EXPECT_EQ(r.message, "Not a valid letter");
    // The refused text stays in the box, whereas a file failure empties it.
    EXPECT_EQ(s.box, GetParam());
    EXPECT_EQ(s.grid, grid);
    EXPECT_EQ(s.elapsed, 2.5f);
    ExpectSameNetwork(s.net, before);
}

// The values have no name function, so GoogleTest numbers these tests from 0. The last text is a
// single NUL byte, which has length 1 and must not be taken for the empty box.
INSTANTIATE_TEST_SUITE_P(Texts, NotALetter,
                         testing::Values("a", "1", " ", "AB", "?", std::string("\0", 1)));

// ---- A file that cannot serve the letter ---------------------------------------------------

struct FileFault {
    const char* name;
    std::string contents;  // written as pattern2
    std::string letter;
    // For the entry TooShortForTheLetter the whole message reads: The pattern file <full path>
    // ends after 156 numbers, but letter B needs 312.
    std::string message;  // after "The pattern file <full path>"
};

void PrintTo(const FileFault& c, std::ostream* os) {
    *os << c.name;
}

class FaultyFile : public testing::TestWithParam<FileFault> {};

// The letter box is emptied; grid, network and time stay exactly as they were.
TEST_P(FaultyFile, LeavesEverythingButTheLetterBoxAlone) {
    const FileFault& c = GetParam();
    TempFolder dir;
    const auto file = dir.Write("pattern2", c.contents);
    Session s;
    const Network before = s.net;
    const CellGrid grid = s.grid;
    s.box = c.letter;
    const LetterResult r = ApplyLetter(s.net, s.grid, s.elapsed, s.box, file);
    EXPECT_EQ(r.outcome, LetterOutcome::FileFailed);
    EXPECT_EQ(r.message, "The pattern file " + file.string() + c.message);
    // Emptied as after a load, so the outcome and the message are what tell the two apart.
    EXPECT_EQ(s.box, "");
    EXPECT_EQ(s.grid, grid);
    EXPECT_EQ(s.elapsed, 2.5f);
    ExpectSameNetwork(s.net, before);
}

// Closes the messages about a bad value; those about a file that is too short do not carry it. The
// leading blank parts it from the sentence before.
const std::string Rule =
    " A number must be a whole number from 0 to 255, written in decimal digits.";

// The text of letter A and B with `bad` in place of B's fourth number (line 13, column 7).
std::string WithBadValueInB(const std::string& bad) {
    std::string text = PatternText(1) + "\n";
    // "0,0,0," takes six columns, so the bad value starts in column 7. With an empty `bad` two
    // commas meet, and column 7 holds the second of them.
    text += "0,0,0," + bad + ",0,0,0,0,0,0,0,0,0\n";
    for (int r = 1; r < GridRows; ++r) {
        text += "0,0,0,0,0,0,0,0,0,0,0,0,0\n";
    }
    return text;
}

// A letter needs its index times 156 numbers: 312 for B, 4056 for Z. The bad value is number 160
// of a file with 312 places, so C and Z meet it before they can run out of numbers, and the
// message names the bad value instead of the missing ones.
INSTANTIATE_TEST_SUITE_P(
    Table, FaultyFile,
    testing::Values(
        FileFault{"TooShortForTheLetter", PatternText(1), "B",
                  " ends after 156 numbers, but letter B needs 312."},
        FileFault{"ZNeedsTheWholeAlphabet", PatternText(25), "Z",
                  " ends after 3900 numbers, but letter Z needs 4056."},
        FileFault{"EmptyFile", "", "A", " ends after 0 numbers, but letter A needs 156."},
        FileFault{"TwoFiftySix", WithBadValueInB("256"), "B",
                  ", line 14, column 7: \"256\" is larger than 255." + Rule},
        FileFault{"MinusOne", WithBadValueInB("-1"), "C",
                  ", line 14, column 7: \"-1\" is not a number from 0 to 255." + Rule},
        FileFault{"Fraction", WithBadValueInB("1.5"), "Z",
                  ", line 14, column 7: \"1.5\" is not a number from 0 to 255." + Rule},
        FileFault{"Letter", WithBadValueInB("x"), "B",
                  ", line 14, column 7: \"x\" is not a number from 0 to 255." + Rule},
        FileFault{"EmptyItem", WithBadValueInB(""), "B",
                  ", line 14, column 7: two commas have no number between them." + Rule},
        FileFault{"NulByte", WithBadValueInB(std::string("\0", 1)), "B",
                  ", line 14, column 7: \"\\x00\" is not a number from 0 to 255." + Rule}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ApplyLetter, BadValueInALaterBlockDoesNoHarm) {
    TempFolder dir;
    // A needs numbers 1 to 156 and the bad value is number 160, so loading A must stop before it.
    // The rubbish at the end lies further on still.
    const auto file = dir.Write("pattern2", WithBadValueInB("256") + "rubbish,,,");
    Session s;
    const Network before = s.net;
    s.box = "A";
    ASSERT_EQ(ApplyLetter(s.net, s.grid, s.elapsed, s.box, file).outcome, LetterOutcome::Loaded);
    ExpectLoaded(s, before, DistinctBitmap(1));
    // Every letter from B on reaches the bad value.
    for (char letter = 'B'; letter <= 'Z'; ++letter) {
        s.box = std::string(1, letter);
        EXPECT_EQ(ApplyLetter(s.net, s.grid, s.elapsed, s.box, file).outcome,
                  LetterOutcome::FileFailed)
            << letter;
    }
    // The 25 failed loads have left A's bitmap on the grid.
    EXPECT_EQ(s.grid, GridOf(DistinctBitmap(1)));
}

// Checks the exact limit: the last number A needs is also the last in the file, and B finds none
// of its own.
TEST(ApplyLetter, AFileOfExactly156NumbersServesOnlyA) {
    TempFolder dir;
    const auto file = dir.Write("pattern2", PatternText(1));
    Session s;
    s.box = "A";
    EXPECT_EQ(ApplyLetter(s.net, s.grid, s.elapsed, s.box, file).outcome, LetterOutcome::Loaded);
    s.box = "B";
    EXPECT_EQ(ApplyLetter(s.net, s.grid, s.elapsed, s.box, file).outcome,
              LetterOutcome::FileFailed);
}

TEST(ApplyLetter, MissingFileOrFolderIsReportedAndChangesNothing) {
    TempFolder dir;
    const auto path = dir.path() / "pattern2";
    // The order matters: the first round needs the path to be absent, and the second puts a folder
    // there.
    for (const bool folder : {false, true}) {
        if (folder) {
            std::filesystem::create_directory(path);
        }
        Session s;
        const Network before = s.net;
        const CellGrid grid = s.grid;
        s.box = "Q";
        const LetterResult r = ApplyLetter(s.net, s.grid, s.elapsed, s.box, path);
        EXPECT_EQ(r.outcome, LetterOutcome::FileFailed);
        EXPECT_EQ(r.message, "The pattern file " + path.string() + " cannot be opened: " +
                                 (folder ? "Is a directory." : "No such file or directory."));
        EXPECT_EQ(s.box, "");
        EXPECT_EQ(s.grid, grid);
        EXPECT_EQ(s.elapsed, 2.5f);
        ExpectSameNetwork(s.net, before);
    }
}

// The default file is ./pattern2, named in messages by its full path.
TEST(ApplyLetter, OpensPattern2InTheWorkingDirectory) {
    TempFolder dir;
    dir.Write("pattern2", PatternText(2));
    // Declared after `dir` and so destroyed before it, while the folder still exists.
    const test::WorkingDirectory here(dir.path());
    Session s;
    s.box = "B";
    EXPECT_EQ(ApplyLetter(s.net, s.grid, s.elapsed, s.box).outcome, LetterOutcome::Loaded);
    EXPECT_EQ(s.grid, GridOf(DistinctBitmap(2)));
    s.box = "C";
    const LetterResult r = ApplyLetter(s.net, s.grid, s.elapsed, s.box);
    // The path comes from current_path() and not from `dir`, because the two can be spelled
    // differently when the temporary folder is reached through a link. C needs 3 * 156 = 468
    // numbers and the file has 2 * 156 = 312.
    EXPECT_EQ(r.message, "The pattern file " +
                             (std::filesystem::current_path() / "pattern2").string() +
                             " ends after 312 numbers, but letter C needs 468.");
}

}  // namespace
}  // namespace mnemora
