// The help layout of a command's options and its usage line, on made-up options.
#include <string>

#include <gtest/gtest.h>

#include "lab/command_line.h"

namespace mnemora::lab {
namespace {

TEST(CommandLine, AnEntryStartsItsTextAtColumn24) {
    EXPECT_EQ(HelpEntry("--noise N", "noise level"), "  --noise N             noise level\n");
    // 20 characters still fit before the two blanks in front of the text.
    EXPECT_EQ(HelpEntry("--pattern-file-PATHS", "x"), "  --pattern-file-PATHS  x\n");
}

TEST(CommandLine, AWideEntryPutsItsTextOnTheNextLine) {
    EXPECT_EQ(HelpEntry("--pattern-file-PATHS!", "x"),
              "  --pattern-file-PATHS!\n" + std::string(24, ' ') + "x\n");
}

TEST(CommandLine, LongTextWrapsAtWordsWithin92Columns) {
    // 24 + 66 + 2 = 92: "b" ends the first line exactly, "c" goes on to the next.
    const std::string first(66, 'a');
    EXPECT_EQ(HelpEntry("--x", first + " b c"),
              "  --x                   " + first + " b\n" + std::string(24, ' ') + "c\n");
}

// Two made-up options read into `level` and `loud`.
struct Made {
    int Level = 0;
    bool Loud = false;
    CommandLine Line;
    Made() {
        Line.Option("--level", "N", "how high", "0", [this](const std::string& value) {
            if (value.size() != 1 || value[0] < '0' || value[0] > '9') {
                return std::string("a level from 0 to 9");
            }
            Level = value[0] - '0';
            return std::string();
        });
        Line.Switch("--loud", "speaks up", [this] { Loud = true; });
    }
};

TEST(CommandLine, TheUsageLineAndTheHelpShowEveryOptionInItsOrder) {
    Made made;
    EXPECT_EQ(made.Line.Synopsis(), "[--level N] [--loud]");
    EXPECT_EQ(made.Line.OptionsHelp(),
              "  --level N             how high (default 0)\n"
              "  --loud                speaks up\n");
}

TEST(CommandLine, ReadsValuesInBothSpellingsTheLastCounting) {
    Made made;
    const CommandLine::Outcome read = made.Line.Parse({"--level", "3", "--loud", "--level=7"});
    EXPECT_FALSE(read.HelpAsked);
    EXPECT_EQ(read.Problem, "");
    EXPECT_EQ(made.Level, 7);
    EXPECT_TRUE(made.Loud);
}

TEST(CommandLine, WordsEachProblemWithTheOptionAndTheValue) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    for (const Case& c :
         {Case{{"--level", "x"}, "--level needs a level from 0 to 9, not \"x\""},
          Case{{"--level"}, "--level needs a value"}, Case{{"--loud=yes"}, "--loud takes no value"},
          Case{{"--fast"}, "unknown option \"--fast\""}, Case{{"40"}, "unknown option \"40\""}}) {
        Made made;
        EXPECT_EQ(made.Line.Parse(c.args).Problem, c.says) << ::testing::PrintToString(c.args);
    }
}

TEST(CommandLine, TheHelpIsAskedWhateverElseIsWrong) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"},
                                                 {"-h"},
                                                 {"--level", "x", "-h"},
                                                 {"--fast", "--help"}}) {
        Made made;
        EXPECT_TRUE(made.Line.Parse(args).HelpAsked) << ::testing::PrintToString(args);
    }
}

}  // namespace
}  // namespace mnemora::lab
