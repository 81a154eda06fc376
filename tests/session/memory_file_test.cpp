// Saved memories: the round trip bit for bit, the run that goes on after it as if it had
// never been saved, and damaged files refused with their message and nothing changed.
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "formula_letters.h"
#include "session/memory_file.h"
#include "session/pattern_names.h"
#include "session/script.h"
#include "session/session.h"
#include "session_test_support.h"

namespace mnemora::session {
namespace {

namespace fs = std::filesystem;

using Folder = testing::TempFolder;

// A session on the formula letters, driven by a script.
struct Scripted {
    // Declared before `session` on purpose: members are initialised in declaration order, and the
    // initialiser of `session` dereferences `records`. Destruction runs the other way, so the
    // session goes before the records its references come from.
    std::unique_ptr<SessionRecords> records = std::make_unique<SessionRecords>();
    Session session;
    // The comma expression fills the records with `StartSession` first and only then takes
    // `Refs()` for the session. An empty script runs no command, which leaves the fresh start.
    explicit Scripted(const fs::path& letters, const std::string& script = "")
        : session((StartSession(*records, letters), records->Refs())) {
        Run(script);
    }
    // Can be called again on the same session, and each call goes on from the state the last one
    // left. The round trip tests rely on this to run the same further lines on a saved and an
    // opened session.
    void Run(const std::string& script) {
        std::istringstream in(script);
        std::ostringstream out;
        std::ostringstream err;
        // A script that fails marks the test as failed and shows its error text, but the test runs
        // on, so later mismatches may only be consequences of this one.
        EXPECT_EQ(RunScript(in, out, err, session), 0) << err.str();
    }
};

// Whether two sessions hold the same values, bit for bit where they are numbers.
void ExpectSame(const Session& a, const Session& b) {
    // Comparing bytes is stricter than comparing floats: 0.0 and -0.0 differ here, and a NaN
    // equals itself if its bits are the same. Padding bytes inside Network, if it has any, count
    // too.
    EXPECT_EQ(std::memcmp(&a.Net, &b.Net, sizeof(Network)), 0) << "the network";
    EXPECT_TRUE(a.Main.Grid == b.Main.Grid);
    EXPECT_EQ(std::memcmp(&a.Main.ElapsedTime, &b.Main.ElapsedTime, sizeof(float)), 0);
    EXPECT_EQ(a.Main.TimeText, b.Main.TimeText);
    EXPECT_EQ(a.Main.CountText, b.Main.CountText);
    EXPECT_EQ(a.Main.NoiseLevel, b.Main.NoiseLevel);
    EXPECT_EQ(a.Main.Stored, b.Main.Stored);
    EXPECT_EQ(a.Main.StoredLetters, b.Main.StoredLetters);
    EXPECT_EQ(a.Main.AppliedLetter, b.Main.AppliedLetter);
    EXPECT_TRUE(a.Main.AppliedCells == b.Main.AppliedCells);
    EXPECT_EQ(a.Main.Updates, b.Main.Updates);
    EXPECT_EQ(a.Main.ChangedCells, b.Main.ChangedCells);
    EXPECT_EQ(a.Settings, b.Settings);
    // Only the count of draws is compared, not the generator. That the generator stands at the
    // right place is shown by running more noise after opening, and directly in the FarDrawnMemory
    // test.
    EXPECT_EQ(a.Random.Draws, b.Random.Draws);
    // Either both sessions have lab choices or neither has. The first half is checked before the
    // pointers are followed, so `*b.Lab` is read only when both are set.
    EXPECT_TRUE((a.Lab == nullptr) == (b.Lab == nullptr) && (a.Lab == nullptr || *a.Lab == *b.Lab))
        << "the lab's choices";
}

// A damaged file: a change to a good file's text, and the start of the message it brings.
struct DamageCase {
    const char* name;
    // Takes the text by value, so a case may edit its own copy in place and return it.
    std::function<std::string(std::string)> damage;
    const char* message;  // after "FILE: "
};

// Base of the fixtures in this suite. GoogleTest builds a new fixture object for each test, so
// `folder_` starts empty each time, while the letters are shared through a static member.
class MemoryFileTest : public ::testing::Test {
  protected:
    // Runs once before the first test of a suite. The parameterised fixtures derived from this
    // class are suites of their own, so the letters are written again for each of them, into the
    // same static path.
    static void SetUpTestSuite() { letters_ = testsupport::WriteFormulaLetters("memory_letters"); }
    static fs::path letters_;
    Folder folder_;

    // The memory `script` leaves, damaged, is refused with the case's message, and the session
    // that tried to open it is left as it was.
    void ExpectRefused(const std::string& script, const DamageCase& damage) {
        // Three sessions take part: one supplies the text to damage, one tries to open it, and one
        // runs the same script as the second but opens nothing. The last is the model of what the
        // second must still be after the refusal.
        Scripted saved(letters_, script);
        const fs::path file = folder_.Write("damaged", damage.damage(MemoryText(saved.session)));
        Scripted other(letters_, "letter M\nlearn\n");
        Scripted untouched(letters_, "letter M\nlearn\n");
        const Message problem = OpenMemory(other.session, file);
        // Stops the helper when the damaged file was accepted, since the lines below dereference
        // the message.
        ASSERT_TRUE(problem.has_value());
        // Messages name the file by its resolved path, so the expected name is resolved the same
        // way. A temporary folder reached through a symbolic link would otherwise not match.
        const std::string name = fs::weakly_canonical(file).string();
        // The 2 skips the colon and space after the name. Only as many characters as the case
        // gives are compared, so a case may fix just the start of a message.
        EXPECT_EQ(problem->substr(name.size() + 2, std::strlen(damage.message)), damage.message)
            << *problem;
        ExpectSame(other.session, untouched.session);
    }
};
fs::path MemoryFileTest::letters_;

// Three letters stored, noise, continuous parallel dynamics at time step 0.3, some Updates.
const char* const Lesson =
    "letter A\nlearn\nletter B\nlearn\nletter C\nlearn\nletter A\nnoise 25\n"
    "mode continuous\ntiming parallel\ntimestep 0.3\nupdate 3\n";

// Checks the memory twice: the values right after opening, then the values after both sessions
// have run the same further script. The second part catches state that the comparison does not
// read directly, such as where the random generator stands.
TEST_F(MemoryFileTest, ARoundTripKeepsEveryValueAndTheRunGoesOnAlike) {
    Scripted saved(letters_, Lesson);
    const fs::path file = folder_.path / "lesson.memory";
    ASSERT_EQ(SaveMemory(saved.session, file), std::nullopt);

    // Begins with another letter stored and another noise level, so that agreement afterwards has
    // to come from the file and not from two sessions that started alike.
    Scripted opened(letters_, "letter Z\nlearn\nnoise 50\n");
    ASSERT_EQ(OpenMemory(opened.session, file), std::nullopt);
    ExpectSame(saved.session, opened.session);

    // The next Updates and the next noise are those of the run that never saved.
    const char* const more = "update 2\nnoise 10\nmode discrete\nupdate\nlearn\n";
    // Both sessions must run exactly the same lines, because Updates, noise and learning each
    // build on the state before them.
    saved.Run(more);
    opened.Run(more);
    ExpectSame(saved.session, opened.session);
    // Saving again writes the same text.
    EXPECT_EQ(MemoryText(saved.session), MemoryText(opened.session));
}

// Covers memories without stored patterns. The opening session has run Lesson first, so loading
// must also take away three patterns, the continuous mode and the changed settings, not just add
// what the file holds.
TEST_F(MemoryFileTest, TheFreshStartAndAResetMemoryRoundTrip) {
    for (const char* script : {"", "letter A\nlearn\nupdate\nreset\ntoggle 3\n"}) {
        Scripted saved(letters_, script);
        // Both passes use the same path, so the second save also replaces the file of the first.
        const fs::path file = folder_.path / "plain.memory";
        ASSERT_EQ(SaveMemory(saved.session, file), std::nullopt);
        Scripted opened(letters_, Lesson);
        ASSERT_EQ(OpenMemory(opened.session, file), std::nullopt) << script;
        ExpectSame(saved.session, opened.session);
    }
}

// Starts from a file that already exists with other, shorter content. Afterwards the text must be
// exactly the memory, with nothing of the old file left in it.
TEST_F(MemoryFileTest, ASaveReplacesTheFileWholeAndLeavesNothingBesideIt) {
    const fs::path file = folder_.Write("over.memory", "an older file");
    Scripted saved(letters_, Lesson);
    ASSERT_EQ(SaveMemory(saved.session, file), std::nullopt);
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), MemoryText(saved.session));
    // One entry means the memory itself and no temporary file or backup next to it.
    EXPECT_EQ(folder_.Entries(), 1u);
    // The mode must be exactly 0644: the owner reads and writes, group and others read. Masking
    // with `perms::all` leaves the set-id and sticky bits out of the comparison.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);
}

// The parent folder does not exist, so the save has to fail. The message must name the path, and
// the count of 0 entries shows that neither the file nor the missing folder was created.
TEST_F(MemoryFileTest, ASaveThatCannotBeWrittenSaysSoAndLeavesNothing) {
    Scripted saved(letters_, Lesson);
    const Message problem = SaveMemory(saved.session, folder_.path / "no such folder" / "m");
    ASSERT_TRUE(problem.has_value());
    EXPECT_NE(problem->find("cannot save the memory to"), std::string::npos) << *problem;
    EXPECT_NE(problem->find("no such folder"), std::string::npos) << *problem;
    EXPECT_EQ(folder_.Entries(), 0u);
}

// The text with the first line beginning `key` replaced by `line`.
std::string Replace(std::string text, const std::string& key, const std::string& line) {
    // Searches from the end, so of several matching lines the last is replaced. The newline in
    // front ties `key` to the start of a line, and the space that callers put after it keeps
    // "timestep " from matching "timestep-bar". If nothing matches, `npos + 1` wraps to 0 and the
    // first line of the text is replaced.
    const std::size_t at = text.rfind("\n" + key) + 1;
    // Replaces up to but not including the newline, so the number of lines, and with it the line
    // numbers in the messages, stays the same.
    return text.replace(at, text.find('\n', at) - at, line);
}

// `WithParamInterface` adds the parameter to a fixture that already derives from `testing::Test`.
// `TestWithParam` would bring in a second `Test` base.
class DamagedMemory : public MemoryFileTest, public ::testing::WithParamInterface<DamageCase> {};

// Does the work of `ExpectRefused` with two differences: it also checks that the message opens
// with the file's name, and its session has noise and an Update behind it. A load that changed the
// grid, the Update count or the draw count before failing would therefore show.
TEST_P(DamagedMemory, IsRefusedAndChangesNothing) {
    Scripted saved(letters_, Lesson);
    const std::string good = MemoryText(saved.session);
    const fs::path file = folder_.Write("damaged", GetParam().damage(good));
    Scripted other(letters_, "letter M\nlearn\nnoise 5\nupdate\n");
    Scripted untouched(letters_, "letter M\nlearn\nnoise 5\nupdate\n");
    const Message problem = OpenMemory(other.session, file);
    ASSERT_TRUE(problem.has_value());
    const std::string name = fs::weakly_canonical(file).string();
    // `rfind` with position 0 can match only at the very start, so this asks whether the message
    // begins with the name. The same form is used for the other prefixes below.
    EXPECT_EQ(problem->rfind(name + ": ", 0), 0u) << *problem;
    EXPECT_EQ(problem->substr(name.size() + 2, std::strlen(GetParam().message)), GetParam().message)
        << *problem;
    ExpectSame(other.session, untouched.session);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedMemory,
    ::testing::Values(
        DamageCase{"Empty", [](std::string) { return std::string(); },
                   "is empty, not a Mnemora memory"},
        DamageCase{"NotAMemory", [](std::string) { return std::string("letter A\nlearn\n"); },
                   "is not a Mnemora memory (its first line is \"letter A\""},
        DamageCase{"AFutureVersion",
                   [](std::string t) { return t.replace(0, 16, "mnemora memory 5"); },
                   "was written in format 5 by a newer Mnemora; this one reads format 4 and "
                   "older"},
        DamageCase{"TruncatedInTheWeights",
                   [](std::string t) { return t.substr(0, t.find("weights") + 5000); }, "line "},
        DamageCase{"TruncatedBeforeTheEnd",
                   [](std::string t) { return t.substr(0, t.rfind("random")); },
                   "line 175: the file ends before its \"random\" line"},
        DamageCase{"AWeightChangedByHand",
                   [](std::string t) {
                       const std::size_t row = t.find("weights\n") + 8;
                       const std::size_t second = t.find(' ', row) + 1;
                       // 0.5 is a valid number within -1 to 1, so the range check lets it pass. It
                       // is refused because the reader compares the weights with those that the
                       // stored patterns give.
                       return t.replace(second, t.find(' ', second) - second, "0.5");
                   },
                   "line 9: weight (0, 1) is 0.5, but the 3 stored patterns give"},
        DamageCase{"AWeightThatIsNotANumber",
                   [](std::string t) { return t.replace(t.find("weights\n") + 8, 1, "x"); },
                   "line 9: weight (0, 0) must be a number from -1 to 1, not \"x"},
        DamageCase{"AWeightBeyondOne",
                   [](std::string t) {
                       const std::size_t row = t.find("weights\n") + 8;
                       // Replaces the whole first number up to the space after it, so the row
                       // keeps its count of values and only the range is wrong.
                       return t.replace(row, t.find(' ', row) - row, "1.5");
                   },
                   "line 9: weight (0, 0) must be a number from -1 to 1, not \"1.5\""},
        DamageCase{"AWeightThatIsNaN",
                   [](std::string t) {
                       const std::size_t row = t.find("weights\n") + 8;
                       // NaN compares false with both bounds, so a check for "below -1 or above 1"
                       // alone would accept it. This case holds the reader to refusing it with the
                       // same message as 1.5.
                       return t.replace(row, t.find(' ', row) - row, "nan");
                   },
                   "line 9: weight (0, 0) must be a number from -1 to 1, not \"nan\""},
        DamageCase{"ARowTooShort",
                   [](std::string t) {
                       const std::size_t row = t.find("weights\n") + 8;
                       // Cuts the last two characters of the row. If the last weight is a single
                       // digit, it goes together with its space and the row is one value short; if
                       // it is longer, the number is clipped instead. Hence only the line number
                       // is expected.
                       return t.erase(t.find('\n', row) - 2, 2);
                   },
                   "line 9: "},
        DamageCase{"AStateOfTwo",
                   [](std::string t) { return t.replace(t.find("\nstate ") + 7, 2, "2 "); },
                   "line 165: the state of neuron 0 must be -1, 0 or 1, not \"2\""},
        DamageCase{"APotentialOfInfinity",
                   [](std::string t) {
                       // The 11 is the length of "\npotential ", which leads to the value of
                       // neuron 0. The state case above does the same with 7 for "\nstate ".
                       const std::size_t at = t.find("\npotential ") + 11;
                       return t.replace(at, t.find(' ', at) - at, "inf");
                   },
                   "line 166: the potential of neuron 0 must be a number from -1 to 1"},
        DamageCase{"CellsTooFew", [](std::string t) { return t.erase(t.find("\ncells ") + 7, 1); },
                   "line 167: the cells must be 156 digits 0 or 1"},
        DamageCase{"AnUnknownMode", [](std::string t) { return Replace(t, "mode ", "mode fast"); },
                   "line 168: the mode must be discrete or continuous, not \"fast\""},
        DamageCase{"ATimeStepTheDialogCannotLeave",
                   [](std::string t) { return Replace(t, "timestep ", "timestep 0.7"); },
                   "line 171: the time step \"0.7\" is not one the settings dialog leaves"},
        DamageCase{"ANoiseLevelOfAHundred",
                   [](std::string t) { return Replace(t, "noise ", "noise 100"); },
                   "line 173: the noise level must be from 0 to 99, not \"100\""},
        DamageCase{"ChangedCellsWithoutUpdates",
                   [](std::string t) { return Replace(t, "updates ", "updates 0"); },
                   "line 175: the cells the last Update changed must be"},
        DamageCase{
            "TooManyDraws",
            [](std::string t) { return Replace(t, "random ", "random 9223372036854775808"); },
            "line 176: the random source's draws must be from 0 to 9223372036854775807, "
            "not \"9223372036854775808\""},
        DamageCase{"NegativeDraws",
                   [](std::string t) { return Replace(t, "random ", "random -1"); },
                   "line 176: the random source's draws must be from 0 to 9223372036854775807, "
                   "not \"-1\""},
        DamageCase{"SomethingAfterTheEnd", [](std::string t) { return t + "learn\n"; },
                   "line 180: nothing may follow the \"end\" line"},
        DamageCase{"APatternTooShort",
                   [](std::string t) { return t.erase(t.find("patterns 3\n") + 11, 1); },
                   "line 5: pattern 1 must be 156 signs + or -"},
        DamageCase{"TooManyPatterns",
                   [](std::string t) { return Replace(t, "patterns ", "patterns 256"); },
                   "line 4: the number of patterns must be from 0 to 255, not \"256\""},
        DamageCase{"AnotherRule", [](std::string t) { return Replace(t, "rule ", "rule oja"); },
                   "line 2: the storage rule \"oja\" is not one this program knows"},
        DamageCase{"AnotherRuleInFormatOne",
                   [](std::string t) {
                       return Replace(t.replace(0, 16, "mnemora memory 1"), "rule ",
                                      "rule projection");
                   },
                   "line 2: format 1 stores by \"hebb\" alone, not \"projection\""},
        DamageCase{"ALineMissing",
                   [](std::string t) {
                       const std::size_t at = t.find("\ntiming ");
                       return t.erase(at, t.find('\n', at + 1) - at);
                   },
                   "line 169: expected a line beginning \"timing\", but found \"timestep-bar\""}),
    [](const auto& info) { return std::string(info.param.name); });

// A memory of each of the lab's choices: the first lines it is written with.
struct LabMemoryCase {
    const char* name;
    // Each entry must end in a newline, because Lesson is appended straight after it.
    const char* choices;  // script lines before the lesson
    const char* head;     // the file's first lines
    // GoogleTest finds this by argument lookup and prints the case's name in its output instead of
    // the raw bytes of the struct.
    friend void PrintTo(const LabMemoryCase& c, std::ostream* os) { *os << c.name; }
};

class LabMemory : public MemoryFileTest, public ::testing::WithParamInterface<LabMemoryCase> {};

// The opening session starts with the default choices, so the rule and the field must come from
// the file. Learning D after opening shows that the loaded rule is also the one that stores the
// next pattern, not just a label carried along.
TEST_P(LabMemory, RoundTripsAndGoesOnAlike) {
    Scripted saved(letters_, std::string(GetParam().choices) + Lesson);
    const std::string text = MemoryText(saved.session);
    // Checks the written head as text, because a writer and a reader that shared the same mistake
    // would still pass the round trip.
    EXPECT_EQ(text.rfind(GetParam().head, 0), 0u) << text.substr(0, 80);
    const fs::path file = folder_.Write("lab.memory", text);
    Scripted opened(letters_, "letter Z\nlearn\n");
    ASSERT_EQ(OpenMemory(opened.session, file), std::nullopt);
    ExpectSame(saved.session, opened.session);
    const char* const more = "update 2\nletter D\nlearn\nnoise 10\nupdate\n";
    saved.Run(more);
    opened.Run(more);
    ExpectSame(saved.session, opened.session);
    EXPECT_EQ(MemoryText(saved.session), MemoryText(opened.session));
}

// Once a memory needs a "field" line it is written even for the default: choosing only the
// projection rule still gives "field rounded". The format is 3 in all four cases because Lesson
// stores letters.
INSTANTIATE_TEST_SUITE_P(
    Choices, LabMemory,
    ::testing::Values(
        LabMemoryCase{"HebbExact", "field exact\n", "mnemora memory 3\nrule hebb\nfield exact\n"},
        LabMemoryCase{"Projection", "rule projection\n",
                      "mnemora memory 3\nrule projection\nfield rounded\npatterns 3\n"},
        LabMemoryCase{"StorkeyExact", "rule storkey\nfield exact\n",
                      "mnemora memory 3\nrule storkey\nfield exact\n"},
        LabMemoryCase{"DiederichOpper", "rule diederich-opper margin 0.5 sweeps 40\n",
                      "mnemora memory 3\nrule diederich-opper margin 0.5 sweeps 40\n"
                      "field rounded\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A damaged memory of the lab's: the damage and the start of its message (after "FILE: ").
class DamagedLabMemory : public MemoryFileTest, public ::testing::WithParamInterface<DamageCase> {};

// Uses the Storkey rule with the exact field, so the damage meets the checks for the lab's
// choices.
TEST_P(DamagedLabMemory, IsRefused) {
    ExpectRefused(std::string("rule storkey\nfield exact\n") + Lesson, GetParam());
}

// The line numbers are those of the first list, since the same Lesson is stored in the same
// format. "AnotherRulesWeights" changes only the rule's name: the weights stay Storkey's, with 0
// at (0, 0), and are refused because the reader works them out again by the rule that the file
// names.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedLabMemory,
    ::testing::Values(
        DamageCase{"AWeightChangedByHand",
                   [](std::string t) {
                       const std::size_t row = t.find("weights\n") + 8;
                       const std::size_t second = t.find(' ', row) + 1;
                       return t.replace(second, t.find(' ', second) - second, "0.5");
                   },
                   "line 9: weight (0, 1) is 0.5, but the 3 stored patterns give"},
        DamageCase{"AnUnknownField",
                   [](std::string t) { return Replace(t, "field ", "field fine"); },
                   "line 3: the field must be rounded or exact, not \"fine\""},
        DamageCase{"NoFieldLine",
                   [](std::string t) {
                       return t.erase(t.find("field "), t.find("patterns") - t.find("field "));
                   },
                   "line 3: expected a line beginning \"field\", but found \"patterns\""},
        DamageCase{"AMarginForStorkey",
                   [](std::string t) { return Replace(t, "rule ", "rule storkey margin 1"); },
                   "line 2: \"rule storkey\" needs nothing more, but has 2 more words"},
        DamageCase{"NoMarginForDiederichOpper",
                   [](std::string t) { return Replace(t, "rule ", "rule diederich-opper"); },
                   "line 2: \"rule diederich-opper\" needs margin K sweeps N, but has 0 more"},
        DamageCase{"ANegativeMargin",
                   [](std::string t) {
                       // The sign is the fault the case is about: the words and their count are
                       // right, but a margin must lie above 0.
                       return Replace(t, "rule ", "rule diederich-opper margin -1 sweeps 9");
                   },
                   "line 2: \"rule diederich-opper\" needs margin K (above 0, at most 1000)"},
        DamageCase{"AnotherRulesWeights",
                   [](std::string t) { return Replace(t, "rule ", "rule projection"); },
                   "line 9: weight (0, 0) is 0, but the 3 stored patterns give"},
        DamageCase{"APatternTwiceForTheProjection",
                   [](std::string t) {
                       // The rule must be replaced before any offset is taken, because
                       // "projection" is longer than "storkey" and shifts all that follows.
                       t = Replace(t, "rule ", "rule projection");
                       const std::size_t first = t.find("patterns 3\n") + 11;
                       // 157 is one pattern line: 156 signs and the newline. The first pattern is
                       // copied over the second, so the count of 3 and the length of the text stay
                       // right and only the repetition is wrong. The message has no line number,
                       // since it concerns the patterns together.
                       const std::string pattern = t.substr(first, 157);
                       return t.replace(first + 157, 157, pattern);
                   },
                   "stored pattern 2 of 3 lies in the span of the patterns before it: it adds "
                   "nothing to the projection, so the projection rule cannot have stored it"}),
    [](const auto& info) { return std::string(info.param.name); });

// A memory whose random source has drawn far: as far as the older reader's most, 10^9, and the
// most this one reads. It opens with that count at once, and its next noise flips the cells
// that a generator wound forward by two jumps adding up to the count flips.
class FarDrawnMemory : public MemoryFileTest,
                       public ::testing::WithParamInterface<std::uint64_t> {};

// Works out the expected noise by hand on copies of the opened network and grid, then lets the
// session make its own noise and compares grid, draw count and generator.
TEST_P(FarDrawnMemory, OpensAndItsNoiseIsThatOfAWoundGenerator) {
    Scripted saved(letters_, Lesson);
    const std::string text = MemoryText(saved.session);
    // Only the draw count in the text is changed. No run could make so many draws in a test, and
    // the reader has to reach the right generator state from the number alone.
    const fs::path file = folder_.Write(
        "far.memory", Replace(text, "random ", "random " + std::to_string(GetParam())));
    Scripted opened(letters_);
    ASSERT_EQ(OpenMemory(opened.session, file), std::nullopt);
    EXPECT_EQ(opened.session.Random.Draws, GetParam());

    // Copied before the session's own noise runs, so both start from the same network and grid.
    auto net = std::make_unique<Network>(opened.session.Net);
    CellGrid grid = opened.session.Main.Grid;
    float elapsed = 1.0f;
    RandomSource wound;
    // The two jumps add up to the exact count even when it is odd: 9223372036854775807 splits into
    // 4611686018427387903 and 4611686018427387904. Halving twice would lose one draw.
    wound.generator.JumpAhead(GetParam() / 2);
    wound.generator.JumpAhead(GetParam() - GetParam() / 2);
    ApplyNoise(*net, grid, elapsed, wound, 30);
    opened.Run("noise 30\n");
    EXPECT_TRUE(opened.session.Main.Grid == grid);
    // The jumps were made on the generator and not counted by the source, so `wound.Draws` holds
    // just the draws of this one noise. The session must have added the same number to the count
    // it loaded.
    EXPECT_EQ(opened.session.Random.Draws, GetParam() + wound.Draws);
    EXPECT_EQ(opened.session.Random.generator, wound.generator);
}

INSTANTIATE_TEST_SUITE_P(Draws, FarDrawnMemory,
                         ::testing::Values(1'000'000'000,
                                           static_cast<std::uint64_t>(MostRandomDraws)),
                         [](const auto& info) { return std::to_string(info.param); });

// A session whose `Lab` is null stands for the window, which has no choice of rule or field. The
// whole message is compared here, not just its start, as it must name both the rule and the field
// found in the file.
TEST_F(MemoryFileTest, TheWindowRefusesALabMemoryAndChangesNothing) {
    Scripted saved(letters_, std::string("rule projection\n") + Lesson);
    const fs::path file = folder_.Write("lab.memory", MemoryText(saved.session));
    Scripted window(letters_, "letter M\nlearn\n");
    Scripted untouched(letters_, "letter M\nlearn\n");
    window.session.Lab = nullptr;
    // Cleared here as well, since `ExpectSame` also compares whether the two sessions have lab
    // choices.
    untouched.session.Lab = nullptr;
    const Message problem = OpenMemory(window.session, file);
    ASSERT_TRUE(problem.has_value());
    EXPECT_EQ(*problem, fs::weakly_canonical(file).string() +
                            ": holds a memory of mnemora-lab (stored by the projection rule, the "
                            "field rounded); the window stores by Hebb and rounds the field, and "
                            "loaded nothing");
    ExpectSame(window.session, untouched.session);
    // A memory of the window's choices it opens.
    Scripted hebb(letters_, Lesson);
    // The same session opens this one after the refusal, which shows that the refusal leaves it
    // usable. The file holds Hebb and the rounded field, the only choices the window takes.
    const fs::path plain = folder_.Write("plain.memory", MemoryText(hebb.session));
    EXPECT_EQ(OpenMemory(window.session, plain), std::nullopt);
}

// A memory's text, as a web page's user picks a file: the same checks and the same load, the
// messages naming the file by the name it was given.
TEST_F(MemoryFileTest, AMemoryTextOpensAsItsFileWould) {
    Scripted saved(letters_, Lesson);
    Scripted opened(letters_, "letter Z\nlearn\n");
    ASSERT_EQ(OpenMemoryText(opened.session, MemoryText(saved.session), "lesson.memory"),
              std::nullopt);
    ExpectSame(saved.session, opened.session);

    Scripted lab(letters_, std::string("rule storkey\n") + Lesson);
    // From here on `opened` acts as the window. The load above has already given it the values
    // that the refusals below must leave alone.
    opened.session.Lab = nullptr;
    EXPECT_EQ(OpenMemoryText(opened.session, MemoryText(lab.session), "lab.memory"),
              "lab.memory: holds a memory of mnemora-lab (stored by the storkey rule, the field "
              "rounded); the window stores by Hebb and rounds the field, and loaded nothing");
    // The text ends after its second line, and the message gives that last line as its place. The
    // name "x" is shown just as it was passed, with no path resolved.
    const Message damaged = OpenMemoryText(opened.session, "mnemora memory 1\nrule hebb\n", "x");
    ASSERT_TRUE(damaged.has_value());
    EXPECT_EQ(*damaged, "x: line 2: the file ends before its \"patterns\" line");
    // `5u << 20` is 5242880 spaces. The message speaks of the size and not of a wrong first line,
    // so the length is judged before the content is quoted.
    EXPECT_EQ(OpenMemoryText(opened.session, std::string(5u << 20, ' '), "big.memory"),
              "big.memory: is not a Mnemora memory (far more than a memory holds)");
    // Cleared only for the comparison, as `opened` has no lab choices any more. Everything else
    // must still equal the memory loaded at the start, after three refusals.
    saved.session.Lab = nullptr;
    ExpectSame(saved.session, opened.session);
}

TEST_F(MemoryFileTest, LineEndsWithCarriageReturnsAreRead) {
    Scripted saved(letters_, Lesson);
    std::string text = MemoryText(saved.session);
    // The insertion moves the newline from `at` to `at + 1`, so the search goes on at `at + 2`.
    // Starting at `at + 1` would find the same newline again and never end.
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2)) {
        text.insert(at, "\r");
    }
    const fs::path file = folder_.Write("crlf.memory", text);
    Scripted opened(letters_);
    ASSERT_EQ(OpenMemory(opened.session, file), std::nullopt);
    ExpectSame(saved.session, opened.session);
}

// When there is no file to read, the message begins "cannot open" and not with the file's name,
// unlike the messages about a file's content.
TEST_F(MemoryFileTest, AFolderOrAMissingFileIsNotOpened) {
    Scripted opened(letters_);
    for (const fs::path& path : {folder_.path, folder_.path / "missing"}) {
        const Message problem = OpenMemory(opened.session, path);
        ASSERT_TRUE(problem.has_value());
        EXPECT_EQ(problem->rfind("cannot open ", 0), 0u) << *problem;
    }
}

TEST_F(MemoryFileTest, AScriptSavesAndAScriptStartsFromIt) {
    // The space in the name is deliberate: the script's `save` must take the rest of the line as
    // the path, not just its first word.
    const fs::path file = folder_.path / "handed over";
    // The save is the last line of the script, so the file holds the state that `saved` still has
    // when the two are compared.
    Scripted saved(letters_, std::string(Lesson) + "save " + file.string() + "\n");
    Scripted opened(letters_);
    ASSERT_EQ(OpenMemory(opened.session, file), std::nullopt);
    ExpectSame(saved.session, opened.session);

    std::istringstream in("save " + (folder_.path / "missing" / "x").string() + "\n");
    std::ostringstream out;
    std::ostringstream err;
    // A failed command makes the script return 2, and the error text puts the script's line number
    // before the message of the save.
    EXPECT_EQ(RunScript(in, out, err, saved.session), 2);
    EXPECT_EQ(err.str().rfind("line 1: cannot save the memory to ", 0), 0u) << err.str();
}

// The oldest format that holds a memory: the first lines it is written with.
struct FormatCase {
    const char* name;
    const char* script;
    const char* head;
    friend void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }
};

class MemoryFormat : public MemoryFileTest, public ::testing::WithParamInterface<FormatCase> {};

// The writer picks the lowest format number that can hold the session, so plain memories stay
// readable by older programs. The round trip then shows that nothing was lost by choosing it.
TEST_P(MemoryFormat, IsTheOldestThatHoldsTheMemory) {
    Scripted saved(letters_, GetParam().script);
    const std::string text = MemoryText(saved.session);
    EXPECT_EQ(text.rfind(GetParam().head, 0), 0u) << text.substr(0, 60);
    Scripted opened(letters_, "letter Z\nlearn\n");
    ASSERT_EQ(OpenMemory(opened.session, folder_.Write("format.memory", text)), std::nullopt);
    ExpectSame(saved.session, opened.session);
}

// A memory with default choices and no letters needs format 1, a lab choice raises it to 2, and a
// letter raises it to 3. The last case has no patterns left after the reset and still needs format
// 3, so the pattern count alone does not decide.
INSTANTIATE_TEST_SUITE_P(
    Cases, MemoryFormat,
    ::testing::Values(
        FormatCase{"Fresh", "", "mnemora memory 1\nrule hebb\npatterns 0\n"},
        FormatCase{"DrawnByHand", "toggle 3\nlearn\n", "mnemora memory 1\nrule hebb\npatterns 1\n"},
        FormatCase{"LabChoicesWithoutLetters", "field exact\ntoggle 3\nlearn\n",
                   "mnemora memory 2\nrule hebb\nfield exact\npatterns 1\n"},
        FormatCase{"ALetterApplied", "letter B\n", "mnemora memory 3\nrule hebb\nfield rounded\n"},
        FormatCase{"ALetterLearnedThenReset", "letter B\nlearn\nreset\n",
                   "mnemora memory 3\nrule hebb\nfield rounded\npatterns 0\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A, B, a pattern drawn by hand and A again, then A on the grid once more.
const char* const Named = "letter A\nlearn\nletter B\nlearn\ntoggle 0\nlearn\nletter A\nlearn\n";

// `Named` stores four patterns, and the third has a cell toggled after letter B, so it counts as
// drawn by hand and is written as "-". The draw count is 0 because the script makes no noise.
TEST_F(MemoryFileTest, FormatThreeKeepsTheNamesAndTheLetterOnTheGrid) {
    Scripted saved(letters_, Named);
    const std::string text = MemoryText(saved.session);
    EXPECT_NE(text.find("\nrandom 0\npattern-letters A B - A\napplied-letter A "),
              std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 5), "\nend\n");
    Scripted opened(letters_);
    ASSERT_EQ(OpenMemory(opened.session, folder_.Write("named.memory", text)), std::nullopt);
    ExpectSame(saved.session, opened.session);
    // A pattern without a letter is named by its position, and a repeated letter gets a number
    // from the second time on: A, then "A (2)".
    EXPECT_EQ(PatternNames(opened.session.Main),
              (std::vector<std::string>{"A", "B", "pattern 3", "A (2)"}));
    // The grid still shows A: learned again after opening, it is the third A.
    opened.Run("learn\n");
    // The index counts from 0, so 4 is the fifth pattern.
    EXPECT_EQ(PatternName(opened.session.Main, 4), "A (3)");
}

// Makes the older texts from a new one by edits, so that all but the missing lines stays the same.
// The erasure stops before "\nend\n", which keeps the last line whole.
TEST_F(MemoryFileTest, AnOlderFormatOpensWithEveryPatternUnnamed) {
    Scripted saved(letters_, Named);
    std::string text = MemoryText(saved.session);
    // The same memory as format 2, and as format 1, wrote it: no letters, and in 1 no field.
    text.erase(text.find("\npattern-letters"),
               text.find("\nend\n") - text.find("\npattern-letters"));
    // The header is 16 characters long with its one digit, so this replaces exactly the first line
    // without its newline.
    text.replace(0, 16, "mnemora memory 2");
    std::string formatOne = text;
    formatOne.replace(0, 16, "mnemora memory 1");
    // 14 is the length of "field rounded\n"; the whole line goes, and the pattern count follows
    // the rule directly.
    formatOne.erase(formatOne.find("field rounded\n"), 14);
    for (const std::string& older : {text, formatOne}) {
        Scripted opened(letters_, "letter Z\nlearn\n");
        ASSERT_EQ(OpenMemory(opened.session, folder_.Write("older.memory", older)), std::nullopt)
            << older.substr(0, 40);
        // The patterns themselves must survive in full; only their letters are lost, so the names
        // fall back to positions.
        EXPECT_EQ(opened.session.Main.Stored, saved.session.Main.Stored);
        EXPECT_EQ(PatternNames(opened.session.Main),
                  (std::vector<std::string>{"pattern 1", "pattern 2", "pattern 3", "pattern 4"}));
        // '\0' means that no letter is on the grid. The opening session had Z applied, so this
        // also shows that loading clears the old letter.
        EXPECT_EQ(opened.session.Main.AppliedLetter, '\0');
        opened.Run("learn\n");  // the grid shows A, but nothing says so any more
        EXPECT_EQ(PatternName(opened.session.Main, 4), "pattern 5");
    }
}

class DamagedLetters : public MemoryFileTest, public ::testing::WithParamInterface<DamageCase> {};

// Damages the memory that `Named` leaves, because it has both lettered patterns and one without a
// letter.
TEST_P(DamagedLetters, AreRefused) {
    ExpectRefused(Named, GetParam());
}

// `Named` stores four patterns where Lesson stores three, so the lines after the patterns stand
// one further down: "pattern-letters" on 178, "applied-letter" on 179 and "end" on 180. In
// "AppliedCellsTooFew" the 18 passes the 16 characters of "\napplied-letter ", the letter and a
// space, and so removes the first digit.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedLetters,
    ::testing::Values(
        DamageCase{
            "ALetterTooFew",
            [](std::string t) { return Replace(t, "pattern-letters ", "pattern-letters A B -"); },
            "line 178: \"pattern-letters\" needs 4 values, but has 3"},
        DamageCase{
            "ASmallLetter",
            [](std::string t) { return Replace(t, "pattern-letters ", "pattern-letters A b - A"); },
            "line 178: the letter of stored pattern 2 must be one of A to Z, or - for "
            "none, not \"b\""},
        DamageCase{"AnAppliedLetterWithoutCells",
                   [](std::string t) { return Replace(t, "applied-letter ", "applied-letter A"); },
                   "line 179: \"applied-letter\" needs - for none, or a letter A to Z and the 156 "
                   "digits"},
        DamageCase{"AppliedCellsTooFew",
                   [](std::string t) { return t.erase(t.find("\napplied-letter ") + 18, 1); },
                   "line 179: \"applied-letter\" needs"},
        DamageCase{"NoLetterLines",
                   [](std::string t) {
                       return t.erase(t.find("\npattern-letters"),
                                      t.find("\nend\n") - t.find("\npattern-letters"));
                   },
                   "line 178: expected a line beginning \"pattern-letters\", but found \"end\""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mnemora::session
