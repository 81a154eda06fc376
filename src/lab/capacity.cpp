#include "lab/capacity.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <sstream>
#include <thread>

#include "engine/storage.h"
#include "lab/number_text.h"
#include "patterns/letters.h"
#include "patterns/noise.h"

namespace mnemora::lab {

namespace {

constexpr DynamicsSetting AllPairs[] = {
    {UpdateTiming::Sequential, UpdateMode::Discrete, 10},
    {UpdateTiming::Parallel, UpdateMode::Discrete, 10},
    {UpdateTiming::Sequential, UpdateMode::Continuous, 1},
    {UpdateTiming::Parallel, UpdateMode::Continuous, 1},
};

const char* TimingName(UpdateTiming timing) {
    return timing == UpdateTiming::Parallel ? "parallel" : "sequential";
}

const char* ModeName(UpdateMode mode) {
    return mode == UpdateMode::Discrete ? "discrete" : "continuous";
}

std::string TenthsText(int tenths) {
    return tenths == 10 ? "1" : "0." + std::to_string(tenths);
}

// Streams of the per-trial generators.
enum Stream : std::uint32_t { PatternStream = 1, NoiseStream = 2 };

std::seed_seq TrialSeed(std::uint64_t seed, int patterns, int trial, Stream stream) {
    return std::seed_seq{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32),
                         static_cast<std::uint32_t>(patterns), static_cast<std::uint32_t>(trial),
                         static_cast<std::uint32_t>(stream)};
}

void Paint(CellGrid& grid, const Pattern& pattern) {
    for (int k = 0; k < NeuronCount; ++k) {
        grid.SetCellColour(k, pattern[static_cast<std::size_t>(k)] > 0 ? OnColour : OffColour);
    }
}

// The network's whole state as the dynamics see it.
struct Snapshot {
    std::array<std::int16_t, NeuronCount> State;
    std::array<float, NeuronCount> Potential;
};

bool SameState(const Snapshot& a, const Snapshot& b, bool withPotential) {
    if (a.State != b.State) {
        return false;
    }
    // Bit for bit: the step is a function of these bits, so equal bits repeat forever.
    return !withPotential ||
           std::memcmp(a.Potential.data(), b.Potential.data(), sizeof(float) * NeuronCount) == 0;
}

// Option values -------------------------------------------------------------------------

std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> items;
    std::string item;
    std::istringstream stream(text);
    while (std::getline(stream, item, ',')) {
        items.push_back(item);
    }
    if (!text.empty() && text.back() == ',') {
        items.push_back("");
    }
    return items;
}

}  // namespace

float DynamicsSetting::TimeStep() const {
    return Mode == UpdateMode::Discrete
               ? 1.0f
               : static_cast<float>(static_cast<double>(TimeStepTenths) / 10.0);
}

std::string DynamicsSetting::Name() const {
    std::string name = std::string(ModeName(Mode)) + "-" + TimingName(Timing);
    if (Mode == UpdateMode::Continuous) {
        name += "-" + TenthsText(TimeStepTenths);
    }
    return name;
}

std::string DynamicsSetting::Label() const {
    std::string label = std::string(ModeName(Mode)) + ", " + TimingName(Timing);
    if (Mode == UpdateMode::Continuous) {
        label += ", time step " + TenthsText(TimeStepTenths);
    }
    return label;
}

Tally& Tally::operator+=(const Tally& other) {
    Probes += other.Probes;
    Recalled += other.Recalled;
    OverlapSum += other.OverlapSum;
    StepSum += other.StepSum;
    FixedPoints += other.FixedPoints;
    TwoCycles += other.TwoCycles;
    AtStepLimit += other.AtStepLimit;
    return *this;
}

CapacityOptions DefaultCapacityOptions() {
    CapacityOptions options;
    options.Threads = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    for (const DynamicsSetting& pair : AllPairs) {
        for (const int tenths :
             pair.Mode == UpdateMode::Discrete ? std::vector<int>{10} : std::vector<int>{1, 10}) {
            options.Dynamics.push_back(pair);
            options.Dynamics.back().TimeStepTenths = tenths;
        }
    }
    return options;
}

std::variant<CapacityOptions, std::string> ParseCapacityOptions(
    const std::vector<std::string>& args) {
    CapacityOptions options = DefaultCapacityOptions();
    std::vector<std::string> dynamicsNames = {"all"};
    std::vector<int> timeSteps = {1, 10};  // 0.1, where the dialog starts, and 1
    bool timeStepGiven = false;

    for (std::size_t k = 0; k < args.size(); ++k) {
        std::string name = args[k];
        std::string value;
        bool hasValue = false;
        if (const auto equals = name.find('=');
            name.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
            hasValue = true;
        }
        if (name == "--letters") {
            if (hasValue) {
                return std::string("--letters takes no value");
            }
            options.Letters = true;
            continue;
        }
        static const char* const valued[] = {
            "--patterns", "--noise",    "--trials",   "--seed", "--threads",
            "--steps",    "--dynamics", "--timestep", "--out",  "--pattern-file"};
        if (std::find_if(std::begin(valued), std::end(valued),
                         [&](const char* v) { return name == v; }) == std::end(valued)) {
            return "unknown option \"" + args[k] + "\"";
        }
        if (!hasValue) {
            if (k + 1 >= args.size()) {
                return name + " needs a value";
            }
            value = args[++k];
        }
        auto bad = [&](const std::string& needs) {
            return name + " needs " + needs + ", not \"" + value + "\"";
        };
        if (name == "--patterns") {
            const auto v = WholeNumber(value, 1, MaxPatternCount);
            if (!v) {
                return bad(
                    "a whole number of patterns from 1 to 255 (the memory holds 255 at most)");
            }
            options.MaxPatterns = static_cast<int>(*v);
        } else if (name == "--noise") {
            const auto v = WholeNumber(value, 0, 99);
            if (!v) {
                return bad("a noise level from 0 to 99 (percent)");
            }
            options.NoiseLevel = static_cast<int>(*v);
        } else if (name == "--trials") {
            const auto v = WholeNumber(value, 1, 1'000'000);
            if (!v) {
                return bad("a number of trials from 1 to 1000000");
            }
            options.Trials = static_cast<int>(*v);
        } else if (name == "--seed") {
            const auto seed = WholeNumber(value, 0, UINT64_MAX);
            if (!seed) {
                return bad("a whole number from 0 to 18446744073709551615");
            }
            options.Seed = *seed;
        } else if (name == "--threads") {
            const auto v = WholeNumber(value, 1, 1024);
            if (!v) {
                return bad("a number of threads from 1 to 1024");
            }
            options.Threads = static_cast<int>(*v);
        } else if (name == "--steps") {
            const auto v = WholeNumber(value, 1, 1'000'000);
            if (!v) {
                return bad("a step limit from 1 to 1000000");
            }
            options.StepLimit = static_cast<int>(*v);
        } else if (name == "--dynamics") {
            dynamicsNames = SplitList(value);
        } else if (name == "--timestep") {
            timeSteps.clear();
            for (const std::string& item : SplitList(value)) {
                const auto tenths = TimeStepTenths(item);
                if (!tenths) {
                    return bad("time steps among 0.1, 0.2, ..., 1.0, separated by commas");
                }
                timeSteps.push_back(*tenths);
            }
            if (timeSteps.empty()) {
                return bad("time steps among 0.1, 0.2, ..., 1.0, separated by commas");
            }
            timeStepGiven = true;
        } else if (name == "--out") {
            if (value.empty()) {
                return bad("a folder");
            }
            options.OutDir = value;
        } else if (name == "--pattern-file") {
            if (value.empty()) {
                return bad("a file");
            }
            options.PatternFile = value;
        }
    }

    // Dynamics, in the order asked for; continuous ones once per time step.
    options.Dynamics.clear();
    bool anyContinuous = false;
    if (dynamicsNames.empty()) {
        return std::string("--dynamics needs at least one name");
    }
    for (const std::string& item : dynamicsNames) {
        std::vector<DynamicsSetting> pairs;
        for (const DynamicsSetting& pair : AllPairs) {
            const std::string mode = ModeName(pair.Mode);
            if (item == "all" || item == mode || item == mode + "-" + TimingName(pair.Timing)) {
                pairs.push_back(pair);
            }
        }
        if (pairs.empty()) {
            return "unknown dynamics \"" + item +
                   "\" (known: discrete-sequential, discrete-parallel, continuous-sequential, "
                   "continuous-parallel, discrete, continuous, all)";
        }
        for (DynamicsSetting pair : pairs) {
            const bool continuous = pair.Mode == UpdateMode::Continuous;
            anyContinuous = anyContinuous || continuous;
            for (const int tenths : continuous ? timeSteps : std::vector<int>{10}) {
                pair.TimeStepTenths = tenths;
                if (std::find(options.Dynamics.begin(), options.Dynamics.end(), pair) ==
                    options.Dynamics.end()) {
                    options.Dynamics.push_back(pair);
                }
            }
        }
    }
    if (timeStepGiven && !anyContinuous) {
        return std::string("--timestep applies to continuous dynamics, and none was chosen");
    }
    if (options.Letters && options.MaxPatterns > 26) {
        return "--patterns " + std::to_string(options.MaxPatterns) +
               " is more than the 26 letters that --letters stores";
    }
    if (options.PatternFile.empty()) {
        options.PatternFile = PatternFile();
    }
    return options;
}

RunOutcome RunToRest(Network& net, CellGrid& grid, const DynamicsSetting& setting, int stepLimit) {
    net.TimeStep = setting.TimeStep();
    const bool continuous = setting.Mode == UpdateMode::Continuous;
    float elapsedTime = 0.0f;
    Snapshot back1{net.State, net.Potential};
    Snapshot back2 = back1;
    RunOutcome outcome;
    for (int step = 1; step <= stepLimit; ++step) {
        UpdateStep(net, grid, elapsedTime, setting.Timing, setting.Mode);
        const Snapshot now{net.State, net.Potential};
        outcome.Steps = step;
        if (SameState(now, back1, continuous)) {
            outcome.end = RunOutcome::End::FixedPoint;
            return outcome;
        }
        if (step >= 2 && SameState(now, back2, continuous)) {
            outcome.end = RunOutcome::End::TwoCycle;
            return outcome;
        }
        back2 = back1;
        back1 = now;
    }
    outcome.end = RunOutcome::End::StepLimit;
    return outcome;
}

std::vector<Pattern> RandomPatterns(std::uint64_t seed, int patterns, int trial) {
    auto sequence = TrialSeed(seed, patterns, trial, PatternStream);
    std::mt19937 generator(sequence);
    std::vector<Pattern> result(static_cast<std::size_t>(patterns));
    for (Pattern& pattern : result) {
        std::uint32_t bits = 0;
        for (int k = 0; k < NeuronCount; ++k) {
            if (k % 32 == 0) {
                bits = generator();
            }
            pattern[static_cast<std::size_t>(k)] = (bits & 1u) != 0 ? 1 : -1;
            bits >>= 1;
        }
    }
    return result;
}

std::vector<Tally> RunTrial(const CapacityOptions& options, const std::vector<Pattern>& letters,
                            int patterns, int trial) {
    const std::vector<Pattern> stored =
        letters.empty() ? RandomPatterns(options.Seed, patterns, trial)
                        : std::vector<Pattern>(letters.begin(), letters.begin() + patterns);

    auto memory = std::make_unique<Network>();
    CellGrid grid;
    StartNetwork(*memory, grid);
    for (const Pattern& pattern : stored) {
        Paint(grid, pattern);
        StorePattern(*memory, grid);
    }

    auto sequence = TrialSeed(options.Seed, patterns, trial, NoiseStream);
    RandomSource random;
    random.generator.seed(sequence);

    std::vector<Tally> tallies(options.Dynamics.size());
    auto net = std::make_unique<Network>();
    for (const Pattern& pattern : stored) {
        // The pattern on the grid, then "apply noise", as a user would do it.
        Paint(grid, pattern);
        float elapsedTime = 0.0f;
        ApplyNoise(*memory, grid, elapsedTime, random,
                   static_cast<std::uint8_t>(options.NoiseLevel));
        const CellGrid start = grid;
        for (std::size_t s = 0; s < options.Dynamics.size(); ++s) {
            *net = *memory;
            CellGrid cells = start;
            const RunOutcome outcome =
                RunToRest(*net, cells, options.Dynamics[s], options.StepLimit);
            Tally& tally = tallies[s];
            int overlap = 0;
            for (int k = 0; k < NeuronCount; ++k) {
                overlap +=
                    net->State[static_cast<std::size_t>(k)] * pattern[static_cast<std::size_t>(k)];
            }
            ++tally.Probes;
            tally.Recalled += overlap == NeuronCount;
            tally.OverlapSum += overlap;
            tally.StepSum += outcome.Steps;
            tally.FixedPoints += outcome.end == RunOutcome::End::FixedPoint;
            tally.TwoCycles += outcome.end == RunOutcome::End::TwoCycle;
            tally.AtStepLimit += outcome.end == RunOutcome::End::StepLimit;
        }
    }
    return tallies;
}

CapacityResult RunCapacity(const CapacityOptions& options, const std::vector<Pattern>& letters,
                           const ProgressFunction& progress) {
    struct Item {
        int Patterns;
        int Trial;
    };
    std::vector<Item> items;
    long total = 0;
    // The largest loads first, so that the threads finish together.
    for (int p = options.MaxPatterns; p >= 1; --p) {
        for (int t = 0; t < options.Trials; ++t) {
            items.push_back({p, t});
            total += p;
        }
    }
    std::vector<std::vector<Tally>> results(items.size());
    std::atomic<std::size_t> next{0};
    std::atomic<long> done{0};
    std::atomic<int> running{options.Threads};

    auto work = [&] {
        for (std::size_t k = next++; k < items.size(); k = next++) {
            results[k] = RunTrial(options, letters, items[k].Patterns, items[k].Trial);
            done += items[k].Patterns;
        }
        --running;
    };
    std::vector<std::thread> threads;
    for (int k = 0; k < options.Threads; ++k) {
        threads.emplace_back(work);
    }
    while (running > 0) {
        if (progress) {
            progress(done, total);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    if (progress) {
        progress(done, total);
    }

    CapacityResult result;
    result.Tallies.assign(static_cast<std::size_t>(options.MaxPatterns),
                          std::vector<Tally>(options.Dynamics.size()));
    for (std::size_t k = 0; k < items.size(); ++k) {
        auto& row = result.Tallies[static_cast<std::size_t>(items[k].Patterns - 1)];
        for (std::size_t s = 0; s < row.size(); ++s) {
            row[s] += results[k][s];
        }
    }
    return result;
}

std::variant<std::vector<Pattern>, std::string> LetterPatterns(
    const std::filesystem::path& patternFile, int count) {
    std::vector<Pattern> patterns;
    auto net = std::make_unique<Network>();
    CellGrid grid;
    StartNetwork(*net, grid);
    for (int k = 0; k < count; ++k) {
        std::string letter(1, static_cast<char>('A' + k));
        float elapsedTime = 0.0f;
        const LetterResult loaded = ApplyLetter(*net, grid, elapsedTime, letter, patternFile);
        if (loaded.outcome != LetterOutcome::Loaded) {
            return loaded.message.empty()
                       ? "letter " + std::string(1, 'A' + k) + " could not be loaded"
                       : loaded.message;
        }
        patterns.push_back(net->State);
    }
    return patterns;
}

Interval WilsonInterval(long successes, long trials) {
    if (trials <= 0) {
        return {0.0, 1.0};
    }
    const double z = 1.959963984540054;  // the 97.5 % point of the normal distribution
    const double n = static_cast<double>(trials);
    const double p = static_cast<double>(successes) / n;
    const double denominator = 1.0 + z * z / n;
    const double centre = (p + z * z / (2.0 * n)) / denominator;
    const double half = z * std::sqrt(p * (1.0 - p) / n + z * z / (4.0 * n * n)) / denominator;
    // The interval reaches 0 and 1 exactly when no run or every run succeeded.
    return {successes == 0 ? 0.0 : centre - half, successes == trials ? 1.0 : centre + half};
}

void WriteCsv(std::ostream& out, const CapacityOptions& options, const CapacityResult& result) {
    out << "dynamics,timing,mode,timestep,patterns,load,trials,runs,recall,recall_low,"
           "recall_high,mean_overlap,mean_steps,fixed_points,two_cycles,step_limit\n";
    for (std::size_t s = 0; s < options.Dynamics.size(); ++s) {
        const DynamicsSetting& setting = options.Dynamics[s];
        for (std::size_t p = 0; p < result.Tallies.size(); ++p) {
            const Tally& t = result.Tallies[p][s];
            const double runs = static_cast<double>(t.Probes);
            const Interval interval = WilsonInterval(t.Recalled, t.Probes);
            const int patterns = static_cast<int>(p) + 1;
            out << setting.Name() << ',' << TimingName(setting.Timing) << ','
                << ModeName(setting.Mode) << ',' << ShortestText(setting.TimeStep()) << ','
                << patterns << ',' << ShortestText(patterns / static_cast<double>(NeuronCount))
                << ',' << options.Trials << ',' << t.Probes << ','
                << ShortestText(t.Recalled / runs) << ',' << ShortestText(interval.Low) << ','
                << ShortestText(interval.High) << ','
                << ShortestText(t.OverlapSum / (runs * NeuronCount)) << ','
                << ShortestText(t.StepSum / runs) << ',' << ShortestText(t.FixedPoints / runs)
                << ',' << ShortestText(t.TwoCycles / runs) << ','
                << ShortestText(t.AtStepLimit / runs) << '\n';
        }
    }
}

std::string Summary(const CapacityOptions& options, const CapacityResult& result) {
    std::ostringstream text;
    auto load = [](int p) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.3f", p / static_cast<double>(NeuronCount));
        return std::string(buffer);
    };
    for (std::size_t s = 0; s < options.Dynamics.size(); ++s) {
        int highUpTo = 0;
        int firstBelowHalf = 0;
        for (std::size_t p = 0; p < result.Tallies.size(); ++p) {
            const Tally& t = result.Tallies[p][s];
            const double recall = static_cast<double>(t.Recalled) / static_cast<double>(t.Probes);
            const int patterns = static_cast<int>(p) + 1;
            if (recall >= 0.9 && highUpTo == patterns - 1) {
                highUpTo = patterns;
            }
            if (recall < 0.5 && firstBelowHalf == 0) {
                firstBelowHalf = patterns;
            }
        }
        text << options.Dynamics[s].Name() << ": ";
        if (highUpTo > 0) {
            text << "recall >= 0.9 up to P = " << highUpTo << " (load " << load(highUpTo) << ")";
        } else {
            text << "recall < 0.9 already at P = 1";
        }
        if (firstBelowHalf > 0) {
            text << ", below 0.5 from P = " << firstBelowHalf << " (load " << load(firstBelowHalf)
                 << ")";
        } else {
            text << ", never below 0.5 up to P = " << result.Tallies.size();
        }
        text << '\n';
    }
    return text.str();
}

}  // namespace mnemora::lab
