// The options of `mnemora-lab capacity`: their values, defaults, reading and help.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "engine/field_choice.h"
#include "engine/learning_rules.h"
#include "lab/capacity_setting.h"
#include "lab/dynamics_setting.h"

namespace mnemora::lab {

/// When the experiment shows its progress on standard error.
enum class ProgressMode {
    Auto,   ///< a bar on a terminal, otherwise a line every few seconds
    Bar,    ///< a bar redrawn in place
    Lines,  ///< a line every few seconds
    None,   ///< nothing
};

/// How the trials draw their patterns.
enum class Design {
    /// Every trial at every P draws its own P patterns (and its own noise).
    Independent,
    /// A trial draws the largest P's patterns once and stores the first P of them for every P,
    /// each memory made from the one before where the rule allows (its own noise per P).
    Nested,
};

/// "independent" or "nested".
const char* DesignName(Design design);

/// The most patterns a run may store by the classical rules, whatever N, and by the dense
/// memories; the most values of a logarithmic range.
inline constexpr int MostPatterns = 65536;
inline constexpr int MostDensePatterns = 1000000;
inline constexpr int MostLogPoints = 10000;

/// The loads of the experiment: the numbers of patterns P for every N, from a list of values and
/// ranges of P or of the load P / N.
struct LoadRange {
    /// One item of the list: a value (First == Last) or the range First, First + Step, ... up
    /// to Last; Step 0 for a range of loads means every P between them. A logarithmic range
    /// (of numbers of patterns) holds Step values First * (Last / First)^(k / (Step - 1)),
    /// k = 0 .. Step - 1, each rounded to the nearest whole number.
    struct Item {
        double First = 1;
        double Last = 1;
        double Step = 1;
        bool Logarithmic = false;
    };
    /// Whether the values are loads P / N (--load) rather than numbers of patterns (--patterns).
    bool ByLoad = false;
    std::vector<Item> Items{{1, 100, 1, false}};
    /// The list as given, for the options' record.
    std::string Text = "100";

    /// The numbers of patterns for a network of `neurons`, ascending, each once: a load L gives
    /// the P nearest L N (at least 1); a range of loads without a step every P whose load lies
    /// in it. Reads the range only; may be empty.
    std::vector<int> PatternsFor(int neurons) const;
};

/// Which part of the whole experiment a run makes: shard Index of Count (1 <= Index <= Count).
struct Shard {
    int Index = 1;
    int Count = 1;
    friend bool operator==(const Shard&, const Shard&) = default;
};

/// The experiment's options.
struct CapacityOptions {
    /// The sizes of network, each a curve of its own, in the order given.
    std::vector<int> Neurons = {NeuronCount};
    LoadRange Loads;
    int NoiseLevel = 10;
    int Trials = 20;
    std::uint64_t Seed = 1;
    int Threads = 1;
    int StepLimit = 100;
    std::vector<DynamicsSetting> Dynamics;
    /// The storage rules, each with its parameters, and the fields to compare, each in the
    /// order given.
    std::vector<RuleSetting> Rules;
    std::vector<FieldRule> Fields;
    Design TrialDesign = Design::Independent;
    /// The part of the experiment this run makes; whole unless --shard says.
    Shard Part;
    bool Sharded = false;
    ProgressMode Progress = ProgressMode::Auto;
    /// Store the letters A, B, ... from the pattern file instead of random patterns.
    bool Letters = false;
    std::filesystem::path PatternFile;
    std::filesystem::path OutDir = ".";

    /// Every rule with every field with every dynamics (CapacitySettings): the experiment's
    /// curves for each N, in the order of its files. Reads the options only.
    std::vector<CapacitySetting> Settings() const;

    /// The options that decide the results, as the arguments of `mnemora-lab capacity` that
    /// give them again (none of --threads, --progress, --out, --shard): what shards record and
    /// merge compares. Reads the options only.
    std::vector<std::string> RecordArguments() const;
};

/// The options with their defaults: every core, every storage rule, both fields, the discrete
/// dynamics in both timings. Leaves PatternFile empty.
CapacityOptions DefaultCapacityOptions();

/// Parses the command line after "capacity". Returns the options, or the text of what is
/// wrong with them. "--help" and "-h" are not among them (see CapacityHelpAsked).
std::variant<CapacityOptions, std::string> ParseCapacityOptions(
    const std::vector<std::string>& args);

/// Whether the command line after "capacity" asks for the help, wherever an option may
/// stand. Reads `args` only.
bool CapacityHelpAsked(const std::vector<std::string>& args);

/// "mnemora-lab capacity [OPTIONS]": the usage line.
std::string CapacityUsage();

/// What the command does, then "Options:" and every option with its default, one entry each.
std::string CapacityHelp();

}  // namespace mnemora::lab
