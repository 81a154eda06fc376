// The dense rules in scripts: their lines read and refused, and known recalls of the letters.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "session/dense_choice.h"
#include "session/print_text.h"
#include "session/script.h"
#include "session_test_support.h"

namespace mnemora::session {
namespace {

// A rule line with the settings it must be read into. Settings the line does not name are listed
// too, with the values expected by default: degree 3, sharpness 1.
struct GoodRule {
    const char* line;
    DenseFunction function;
    int degree;
    double sharpness;
    bool oneStep;
};

class DenseRuleLineTest : public ::testing::TestWithParam<GoodRule> {};

// Checks both directions: ParseLine turns the line into an Action, then DenseRuleWords and
// ReadDenseRule take the settings out to words and back. The second half catches a setting that is
// read but lost when written.
TEST_P(DenseRuleLineTest, ReadsTheSettingsAndGivesTheWordsBack) {
    const GoodRule& c = GetParam();
    const ParsedLine parsed = ParseLine(c.line);
    ASSERT_TRUE(std::holds_alternative<Action>(parsed)) << c.line;
    const Action& action = std::get<Action>(parsed);
    EXPECT_EQ(action.kind, Action::Kind::Rule);
    ASSERT_TRUE(action.Dense.has_value());
    EXPECT_EQ(action.Dense->Function, c.function);
    // The degree is checked for the exponential and modern rules too: "rule dense-exp 0.25" must
    // leave it at 3, as "rule dense-poly 40" must leave the sharpness at 1.
    EXPECT_EQ(action.Dense->Degree, c.degree);
    EXPECT_EQ(action.Dense->Sharpness, c.sharpness);
    EXPECT_EQ(action.Dense->OneStep, c.oneStep);
    EXPECT_EQ(action.Dense->Own, OwnTerm::LeftOut);
    // The words written out read as the same settings.
    const std::vector<std::string> words = DenseRuleWords(*action.Dense);
    // The first word is the rule's name, the rest its arguments; a rule without arguments passes
    // an empty range.
    auto again = ReadDenseRule(words[0], {words.begin() + 1, words.end()});
    ASSERT_TRUE(std::holds_alternative<DenseSettings>(again));
    EXPECT_EQ(std::get<DenseSettings>(again), *action.Dense);
}

// The cases touch the ends of the ranges: degrees 2 and 40, sharpness 300. One carries a trailing
// # comment, which must not count as an argument, and modern is tried with its number, with
// one-step, and with both.
INSTANTIATE_TEST_SUITE_P(
    Lines, DenseRuleLineTest,
    ::testing::Values(GoodRule{"rule dense-poly", DenseFunction::Polynomial, 3, 1.0, false},
                      GoodRule{"rule dense-poly 2", DenseFunction::Polynomial, 2, 1.0, false},
                      GoodRule{"rule dense-poly 40", DenseFunction::Polynomial, 40, 1.0, false},
                      GoodRule{"rule dense-rpoly 5  # rectified",
                               DenseFunction::RectifiedPolynomial, 5, 1.0, false},
                      GoodRule{"rule dense-exp", DenseFunction::Exponential, 3, 1.0, false},
                      GoodRule{"rule dense-exp 0.25", DenseFunction::Exponential, 3, 0.25, false},
                      GoodRule{"rule dense-exp 300", DenseFunction::Exponential, 3, 300.0, false},
                      GoodRule{"rule modern", DenseFunction::Modern, 3, 1.0, false},
                      GoodRule{"rule modern 2", DenseFunction::Modern, 3, 2.0, false},
                      GoodRule{"rule modern one-step", DenseFunction::Modern, 3, 1.0, true},
                      GoodRule{"rule modern 0.5 one-step", DenseFunction::Modern, 3, 0.5, true}));

struct BadRule {
    const char* line;
    const char* says;
};

class DenseRuleRefusalTest : public ::testing::TestWithParam<BadRule> {};

TEST_P(DenseRuleRefusalTest, SaysWhatIsWrong) {
    const ParsedLine parsed = ParseLine(GetParam().line);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << GetParam().line;
    // The whole message is compared, so a change of wording, range or quoted word in the parser
    // has to be made here as well.
    EXPECT_EQ(std::get<std::string>(parsed), GetParam().says);
}

// Just outside the ranges: degrees 1 and 41, B of 0 and 301. A word too many is named in the
// message, so "rule dense-poly 3 4" complains of the 4. Rule names are case-sensitive, which makes
// "Dense-Poly" unknown.
INSTANTIATE_TEST_SUITE_P(
    Lines, DenseRuleRefusalTest,
    ::testing::Values(
        BadRule{"rule dense-poly 1",
                "rule dense-poly needs a degree N, a whole number from 2 to 40, not \"1\""},
        BadRule{"rule dense-poly 41",
                "rule dense-poly needs a degree N, a whole number from 2 to 40, not \"41\""},
        BadRule{"rule dense-rpoly 2.5",
                "rule dense-rpoly needs a degree N, a whole number from 2 to 40, not \"2.5\""},
        BadRule{"rule dense-poly 3 4", "rule dense-poly takes one degree N, but got also \"4\""},
        BadRule{"rule dense-exp 0",
                "rule dense-exp needs B, a number above 0 and at most 300, not \"0\""},
        BadRule{"rule dense-exp -1",
                "rule dense-exp needs B, a number above 0 and at most 300, not \"-1\""},
        BadRule{"rule dense-exp 301",
                "rule dense-exp needs B, a number above 0 and at most 300, not \"301\""},
        BadRule{"rule dense-exp 1 2", "rule dense-exp takes one B, but got also \"2\""},
        BadRule{"rule modern steps",
                "rule modern needs B, a number above 0 and at most 300, or one-step, not "
                "\"steps\""},
        BadRule{"rule modern one-step 1", "rule modern takes B and then one-step, not \"1\""},
        BadRule{"rule modern 1 one-step x", "rule modern takes B and one-step, but got also \"x\""},
        BadRule{"rule Dense-Poly",
                "rule needs hebb, projection, storkey, diederich-opper, dense-poly, "
                "dense-rpoly, dense-exp or modern, not \"Dense-Poly\""}));

// Every letter stored, then A from 25 % noise (the run's first noise draw) and settled.
std::string AllLettersThenA(const std::string& rule, const std::string& timing) {
    // The rule and timing come first, so that the letters are learned with the rule already
    // chosen.
    std::string script = rule + "\ntiming " + timing + "\n";
    for (char c = 'A'; c <= 'Z'; ++c) {
        script += std::string("letter ") + c + "\nlearn\n";
    }
    // The overlaps must be the first list printed, because DistanceFromA looks for the first "[[".
    return script + "letter A\nnoise 25\nsettle\nprint overlaps\nprint rest\nprint energy\n";
}

// The distance from A that a settled run ends at: the first pattern's middle number.
int DistanceFromA(const std::string& out) {
    // Each pattern is printed as m, distance, inverse. In "[[1,0,400]]" the search finds the comma
    // after the 1, then stoi reads 0 and stops at the next comma. The output must hold an overlaps
    // print.
    const std::size_t first = out.find("[[");
    const std::size_t comma = out.find(',', first);
    return std::stoi(out.substr(comma + 1));
}

struct Recall {
    const char* rule;
    // Cells that differ from A after settling; 24 of 156 means m = (156 - 48) / 156, about 0.692.
    int distance;
    const char* energyScale;
};

class DenseRecallTest : public ::testing::TestWithParam<Recall> {};

// Known outputs at 26 letters, the same in both timings: the letters are alike enough that
// Hebb's memory and even the cubic one end away from A (the cubic one holds no letter A at all
// among 26: A itself moves), while the exponential and the modern memories recall it.
TEST_P(DenseRecallTest, TwentySixLettersAFromAQuarterNoise) {
    for (const char* timing : {"sequential", "parallel"}) {
        const testing::ScriptRun run = testing::RunScriptText(
            AllLettersThenA(GetParam().rule, timing), MNEMORA_SHIPPED_PATTERN_FILE);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(DistanceFromA(run.out), GetParam().distance) << GetParam().rule << timing;
        // The distance counts only if the run came to rest, not if it stopped in a 2-cycle or at
        // the limit.
        EXPECT_NE(run.out.find("{\"print\": \"rest\", \"value\": \"fixed point\"}"),
                  std::string::npos);
        // The dense rules' cases name a scale to look for; for Hebb the check is left out.
        if (*GetParam().energyScale != '\0') {
            EXPECT_NE(run.out.find(std::string("\"scale\": \"") + GetParam().energyScale + "\"}"),
                      std::string::npos)
                << run.out;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, DenseRecallTest,
                         ::testing::Values(Recall{"rule hebb", 24, ""},
                                           Recall{"rule dense-poly 3", 28, "E"},
                                           Recall{"rule dense-exp", 0, "ln(-E)"},
                                           Recall{"rule modern 1 one-step", 0, "E"},
                                           Recall{"rule modern", 0, "E"}));

TEST(DenseRule, AnEmptyExponentialMemoryHasNoLogEnergyAndContinuousModeIsRefused) {
    const testing::ScriptRun run = testing::RunScriptText(
        "rule dense-exp 2\nletter A\nprint energy\nprint rule\nmode continuous\nupdate\n",
        MNEMORA_SHIPPED_PATTERN_FILE);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out,
              "{\"print\": \"energy\", \"value\": null, \"scale\": \"ln(-E)\"}\n"
              "{\"print\": \"rule\", \"value\": {\"rule\": \"dense-exp\", \"parameters\": "
              "[\"2\"]}}\n");
    EXPECT_EQ(run.err,
              "line 6: the dense memories recall in the discrete dynamics (choose \"mode "
              "discrete\"; the modern memory's continuous state is its own)\n");
}

TEST(DenseRule, TheEnergyProseSaysItsScale) {
    auto records = std::make_unique<SessionRecords>();
    StartSession(*records, MNEMORA_SHIPPED_PATTERN_FILE);
    Session session = records->Refs();
    // One pattern, the state on it: ln(-E) = ln e^(1 * 156) = 156; E = -156^3 for the cubic.
    ASSERT_EQ(testing::RunScriptText("rule dense-exp\nletter A\nlearn\n", session).status, 0);
    EXPECT_EQ(EnergyPrint(session).Prose, "ln(-E), the log of minus the energy: 156");
    // No second learn is needed: the stored pattern outlives the change of rule, and the state
    // still lies on it.
    ASSERT_EQ(testing::RunScriptText("rule dense-poly\n", session).status, 0);
    EXPECT_EQ(EnergyPrint(session).Prose, "Energy: -3796416");
    EXPECT_EQ(EnergyPrint(session).Json,
              "{\"print\": \"energy\", \"value\": -3796416, \"scale\": \"E\"}");
}

TEST(DenseRule, AClassicalRuleEndsTheDenseMemory) {
    const testing::ScriptRun run = testing::RunScriptText(
        "rule dense-poly 4\nrule storkey\nprint rule\n", MNEMORA_SHIPPED_PATTERN_FILE);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "{\"print\": \"rule\", \"value\": {\"rule\": \"storkey\", \"field\": "
              "\"rounded\"}}\n");
}

TEST(DenseRule, TooManyPatternsForAnExactFieldAreRefused) {
    // n = 7 at N = 156 stays exact up to 46 patterns.
    std::string script = "neurons 156\n";
    for (int k = 0; k < 47; ++k) {
        script += "pattern random\nlearn\n";
    }
    const testing::ScriptRun run =
        testing::RunScriptText(script + "rule dense-poly 7\n", MNEMORA_SHIPPED_PATTERN_FILE);
    EXPECT_EQ(run.status, 2);
    // rfind with position 0 can match at the start only, so the test holds the beginning of the
    // message and leaves the reason after the colon open.
    EXPECT_EQ(run.err.rfind("line 96: rule dense-poly cannot hold the 47 stored patterns: ", 0), 0u)
        << run.err;
}

TEST(DenseRule, RunsOnANetworkOfItsOwnSize) {
    // Eight random patterns of 400 neurons, the first from 20 % noise: the cubic memory
    // recalls it exactly.
    std::string script = "neurons 400\nrule dense-poly 3\n";
    // These patterns are learned under the cubic rule at 400 neurons and dropped again by the
    // reset; a refusal of one of them would show in the status.
    for (int k = 0; k < 8; ++k) {
        script += "pattern random\nlearn\n";
    }
    const testing::ScriptRun run = testing::RunScriptText(
        script +
            "reset\nrule dense-poly\npattern random\nlearn\nnoise 20\nsettle\nprint overlaps\n",
        MNEMORA_SHIPPED_PATTERN_FILE);
    ASSERT_EQ(run.status, 0) << run.err;
    // One triple, for the one pattern learned since the reset: m = 1, distance 0, inverse 400.
    EXPECT_EQ(run.out, "{\"print\": \"overlaps\", \"value\": [[1,0,400]]}\n");
}

}  // namespace
}  // namespace mnemora::session
