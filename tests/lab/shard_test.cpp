// Shards of a capacity experiment: merged, they give the unsplit run's files byte for byte;
// what cannot be merged is refused with its reason.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <variant>

#include <gtest/gtest.h>
#include <unistd.h>

#include "lab/capacity.h"
#include "lab/capacity_options.h"
#include "lab/capacity_report.h"
#include "lab/shard_file.h"

namespace mnemora::lab {
namespace {

CapacityOptions Parsed(const std::vector<std::string>& args) {
    auto parsed = ParseCapacityOptions(args);
    if (const auto* problem = std::get_if<std::string>(&parsed)) {
        ADD_FAILURE() << *problem;
        return {};
    }
    return std::get<CapacityOptions>(parsed);
}

std::string Csv(const CapacityOptions& options, const CapacityResult& result) {
    std::ostringstream out;
    WriteCsv(out, options, result);
    WriteSummaryCsv(out, options, result);
    return out.str();
}

// A fresh folder `name` in the test's temporary folder, of this process alone: CTest runs the
// cases side by side, and other builds' runs may share the folder.
std::filesystem::path Folder(const std::string& name) {
    const auto folder =
        std::filesystem::path(::testing::TempDir()) / (name + "." + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// Runs every shard of `count` and writes its file; returns their paths.
std::vector<std::filesystem::path> Shards(CapacityOptions options, int count,
                                          const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> paths;
    for (int k = 1; k <= count; ++k) {
        options.Part = {k, count};
        options.Sharded = true;
        paths.push_back(folder / ShardFileName(options.Part));
        std::ofstream out(paths.back());
        WriteShard(out, options, RunCapacity(options, {}));
    }
    return paths;
}

struct Split {
    const char* name;
    std::vector<std::string> args;
    int count;
    friend void PrintTo(const Split& split, std::ostream* os) { *os << split.name; }
};

class ShardsTest : public ::testing::TestWithParam<Split> {};

TEST_P(ShardsTest, MergedGiveTheUnsplitRunsFiles) {
    const CapacityOptions options = Parsed(GetParam().args);
    const std::string whole = Csv(options, RunCapacity(options, {}));
    const auto folder = Folder(std::string("shards-") + GetParam().name);
    auto paths = Shards(options, GetParam().count, folder);
    std::reverse(paths.begin(), paths.end());  // in any order
    auto merged = MergeShards(paths);
    ASSERT_TRUE(std::holds_alternative<Merged>(merged)) << std::get<std::string>(merged);
    const Merged& m = std::get<Merged>(merged);
    EXPECT_EQ(Csv(m.Options, m.Result), whole);
    EXPECT_EQ(m.Options.RecordArguments(), options.RecordArguments());
}

// 3 loads of 5 trials, 15 units: one shard, an even and uneven split, more shards than units;
// the nested design's units are its 5 trials; two sizes of network.
const std::vector<std::string> Small = {"--neurons", "40", "--patterns", "3",
                                        "--trials",  "5",  "--rule",     "hebb,projection",
                                        "--threads", "2"};

std::vector<std::string> With(std::vector<std::string> more) {
    more.insert(more.begin(), Small.begin(), Small.end());
    return more;
}

INSTANTIATE_TEST_SUITE_P(
    Splits, ShardsTest,
    ::testing::Values(
        Split{"One", Small, 1}, Split{"Three", Small, 3}, Split{"Four", Small, 4},
        Split{"MoreThanUnits", Small, 20}, Split{"Nested", With({"--design", "nested"}), 3},
        Split{"TwoSizes", {"--neurons", "20,33", "--load", "0.05:0.15", "--trials", "3"}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

class RefusedMerge : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = Folder("refused");
        paths = Shards(Parsed(Small), 3, folder);
    }
    std::string Refusal(const std::vector<std::filesystem::path>& given) {
        auto merged = MergeShards(given);
        EXPECT_TRUE(std::holds_alternative<std::string>(merged));
        return std::holds_alternative<std::string>(merged) ? std::get<std::string>(merged) : "";
    }
    std::filesystem::path folder;
    std::vector<std::filesystem::path> paths;
};

TEST_F(RefusedMerge, AMissingShard) {
    EXPECT_EQ(Refusal({paths[0], paths[2]}), "shard 2 of 3 is missing");
    EXPECT_EQ(Refusal({paths[1]}), "shards 1 and 3 of 3 are missing");
}

TEST_F(RefusedMerge, AShardGivenTwice) {
    EXPECT_EQ(Refusal({paths[0], paths[1], paths[0], paths[2]}),
              "shard 1 of 3 is given twice: " + paths[0].string() + " and " + paths[0].string());
}

TEST_F(RefusedMerge, AShardOfOtherSettingsOrAnotherSplit) {
    const auto other = Folder("refused-other");
    const auto seeded = Shards(Parsed(With({"--seed", "2"})), 3, other);
    EXPECT_EQ(Refusal({paths[0], seeded[1], paths[2]}),
              seeded[1].string() + " was made with other settings than " + paths[0].string());
    const auto halves = Shards(Parsed(Small), 2, other);
    EXPECT_EQ(Refusal({paths[0], halves[1]}),
              halves[1].string() + " is a shard of 2, " + paths[0].string() + " one of 3");
}

TEST_F(RefusedMerge, AFileThatIsNoShardOrIsCutShort) {
    const auto csv = folder / "capacity.csv";
    std::ofstream(csv) << "rule,field\n";
    EXPECT_EQ(Refusal({csv}).rfind(csv.string() + " is no shard of mnemora-lab capacity", 0), 0u);
    std::ifstream in(paths[1]);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto cut = folder / "cut.csv";
    std::ofstream(cut) << text.substr(0, text.size() / 2);
    EXPECT_NE(Refusal({paths[0], cut, paths[2]}).find(cut.string()), std::string::npos);
    EXPECT_EQ(Refusal({folder / "none.csv"}), "cannot open " + (folder / "none.csv").string());
    EXPECT_EQ(Refusal({}), "needs the shards' files to merge");
}

// Units are numbered in the experiment's order; shard K takes every M-th from the K-th on.
TEST(Units, AShardTakesEveryMthUnitFromItsOwnOn) {
    CapacityOptions options = Parsed({"--neurons", "30,50", "--patterns", "2", "--trials", "3"});
    EXPECT_EQ(UnitsOf(options).size(), 12u);  // 2 N, 2 loads, 3 trials
    options.Part = {2, 5};
    const std::vector<TrialUnit> units = UnitsOf(options);
    ASSERT_EQ(units.size(), 3u);  // places 2, 7 and 12
    EXPECT_EQ(units[0].NeuronIndex, 0);
    EXPECT_EQ(units[0].PatternIndex, 0);
    EXPECT_EQ(units[0].Trial, 1);
    EXPECT_EQ(units[1].NeuronIndex, 1);
    EXPECT_EQ(units[1].PatternIndex, 0);
    EXPECT_EQ(units[1].Trial, 0);
    EXPECT_EQ(units[2].Trial, 2);
    EXPECT_EQ(units[2].PatternIndex, 1);
}

}  // namespace
}  // namespace mnemora::lab
