// mnemora-lab: the memory of Mnemora without its windows.
//
//   mnemora-lab run [OPTIONS] SCRIPT   replays a script of user actions
//   mnemora-lab capacity [OPTIONS]     measures recall against load
//   mnemora-lab merge OUT SHARD...     joins the shards of a capacity experiment
//   mnemora-lab COMMAND --help         what a command does and takes

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "lab/capacity.h"
#include "lab/capacity_options.h"
#include "lab/capacity_progress.h"
#include "lab/capacity_report.h"
#include "lab/plot.h"
#include "lab/run_options.h"
#include "lab/shard_file.h"
#include "session/memory_file.h"
#include "session/script.h"
#include "session/session.h"

namespace {

using namespace mnemora;
using namespace mnemora::lab;

// The whole help: every command's usage line, then what each does and takes.
std::string MergeUsage() {
    return "mnemora-lab merge OUT SHARD...";
}

std::string MergeHelp() {
    return "merge: joins the files that the shards of one capacity experiment wrote\n"
           "(mnemora-lab capacity --shard K/M, for every K from 1 to M) into the files the\n"
           "unsplit run writes, byte for byte, in the folder OUT (created when missing). Refuses\n"
           "shards made with other settings, given twice or missing.\n";
}

std::string Usage() {
    return "Usage:\n  " + RunUsage() + "\n  " + CapacityUsage() + "\n  " + MergeUsage() +
           "\n  mnemora-lab COMMAND --help\n\n" + RunHelp() + "\n" + CapacityHelp() + "\n" +
           MergeHelp();
}

// The help of one command: its usage line, then what it does and takes.
std::string CommandHelp(const std::string& usage, const std::string& help) {
    return "Usage: " + usage + "\n\n" + help;
}

int UsageError(const std::string& command, const std::string& problem) {
    std::cerr << "mnemora-lab" << (command.empty() ? "" : " " + command) << ": " << problem
              << "\nTry \"mnemora-lab --help\".\n";
    return 2;
}

// Set by Ctrl-C while a script runs; the script stops between two Updates. A signal handler
// can reach nothing else.
volatile std::sig_atomic_t interrupted = 0;

extern "C" void Interrupt(int) {
    interrupted = 1;
}

// "update: 123 of 1000000000 Updates (0 %)" redrawn in place on a terminal, at most five
// times a second, and wiped when the action ends.
class UpdateProgress {
  public:
    void operator()(std::uint64_t done, std::uint64_t total) {
        const auto now = std::chrono::steady_clock::now();
        if (done == total) {
            if (shown_) {
                std::cerr << '\r' << std::string(width_, ' ') << '\r' << std::flush;
            }
            shown_ = false;
            return;
        }
        if (shown_ && now - last_ < std::chrono::milliseconds(200)) {
            return;
        }
        last_ = now;
        char line[128];
        const int n = std::snprintf(
            line, sizeof line, "\rupdate: %llu of %llu Updates (%d %%) ",
            static_cast<unsigned long long>(done), static_cast<unsigned long long>(total),
            static_cast<int>(100.0 * static_cast<double>(done) / static_cast<double>(total)));
        width_ = std::max(width_, static_cast<std::size_t>(n));
        std::cerr << line << std::flush;
        shown_ = true;
    }

  private:
    std::chrono::steady_clock::time_point last_;
    std::size_t width_ = 0;
    bool shown_ = false;
};

int Run(const std::vector<std::string>& args) {
    if (RunHelpAsked(args)) {
        std::cout << CommandHelp(RunUsage(), RunHelp());
        return 0;
    }
    auto parsed = ParseRunOptions(args);
    if (const auto* problem = std::get_if<std::string>(&parsed)) {
        return UsageError("run", *problem);
    }
    const RunOptions& options = std::get<RunOptions>(parsed);
    auto records = std::make_unique<session::SessionRecords>();
    session::StartSession(*records, options.PatternFile);
    session::Session state = records->Refs();
    if (!options.Memory.empty()) {
        if (const session::Message problem = session::OpenMemory(state, options.Memory)) {
            std::cerr << "mnemora-lab run: " << *problem << '\n';
            return 1;
        }
        records->Sized.FromMemory = true;  // a memory holds the window's 156 neurons
    }
    // Ctrl-C stops a long run of Updates cleanly, with what was printed intact.
    session::ScriptControl control;
    control.Interrupted = [] { return interrupted != 0; };
    if (isatty(STDERR_FILENO)) {
        control.Progress = UpdateProgress{};
    }
    std::signal(SIGINT, Interrupt);
    const std::string& script = options.Script;
    if (script == "-") {
        return session::RunScript(std::cin, std::cout, std::cerr, state, &control);
    }
    std::error_code error;
    if (std::filesystem::is_directory(script, error)) {
        std::cerr << "mnemora-lab run: " << script << " is a folder, not a script\n";
        return 1;
    }
    std::ifstream in(script);
    if (!in) {
        std::cerr << "mnemora-lab run: cannot open " << script << ": "
                  << std::generic_category().message(errno) << '\n';
        return 1;
    }
    return session::RunScript(in, std::cout, std::cerr, state, &control);
}

// Writes what a whole experiment gives into options.OutDir: the CSV, the summary and the
// plots; then the summary on standard output. Returns the exit status.
int WriteExperiment(const std::string& command, const CapacityOptions& options,
                    const CapacityResult& result) {
    const auto csv = options.OutDir / "capacity.csv";
    const auto summary = options.OutDir / "capacity-summary.csv";
    for (const auto& [path, write] :
         {std::pair{csv, &WriteCsv}, std::pair{summary, &WriteSummaryCsv}}) {
        std::ofstream out(path);
        write(out, options, result);
        out.close();
        if (!out) {
            std::cerr << "mnemora-lab " << command << ": cannot write " << path.string() << '\n';
            return 1;
        }
    }
    const auto svg = options.OutDir / "capacity.svg";
    const auto png = options.OutDir / "capacity.png";
    if (const std::string problem = WritePlot(options, result, svg, png); !problem.empty()) {
        std::cerr << "mnemora-lab " << command << ": " << problem << '\n';
        return 1;
    }
    std::cout << Summary(options, result) << "wrote " << csv.string() << ", " << summary.string()
              << ", " << svg.string() << ", " << png.string();
    if (options.Neurons.size() > 1) {
        const auto svgN = options.OutDir / "capacity-neurons.svg";
        const auto pngN = options.OutDir / "capacity-neurons.png";
        if (const std::string problem = WriteNeuronsPlot(options, result, svgN, pngN);
            !problem.empty()) {
            std::cerr << "mnemora-lab " << command << ": " << problem << '\n';
            return 1;
        }
        std::cout << ", " << svgN.string() << ", " << pngN.string();
    }
    std::cout << '\n';
    return 0;
}

bool MakeFolder(const std::string& command, const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::cerr << "mnemora-lab " << command << ": cannot create " << folder.string() << ": "
                  << error.message() << '\n';
        return false;
    }
    return true;
}

int Capacity(const std::vector<std::string>& args) {
    if (CapacityHelpAsked(args)) {
        std::cout << CommandHelp(CapacityUsage(), CapacityHelp());
        return 0;
    }
    auto parsed = ParseCapacityOptions(args);
    if (const auto* problem = std::get_if<std::string>(&parsed)) {
        return UsageError("capacity", *problem);
    }
    const CapacityOptions& options = std::get<CapacityOptions>(parsed);

    std::vector<Pattern> letters;
    if (options.Letters) {
        auto loaded =
            LetterPatterns(options.PatternFile, options.Loads.PatternsFor(NeuronCount).back());
        if (const auto* problem = std::get_if<std::string>(&loaded)) {
            std::cerr << "mnemora-lab capacity: " << *problem << '\n';
            return 1;
        }
        letters = std::get<std::vector<Pattern>>(loaded);
    }
    if (!MakeFolder("capacity", options.OutDir)) {
        return 1;
    }

    const bool terminal = isatty(STDERR_FILENO) != 0;
    const CapacityResult result =
        RunCapacity(options, letters, ProgressFor(options.Progress, terminal, std::cerr));
    if (ShowsBar(options.Progress, terminal)) {
        std::cerr << '\n';
    }
    if (!options.Sharded) {
        return WriteExperiment("capacity", options, result);
    }
    const auto shard = options.OutDir / ShardFileName(options.Part);
    std::ofstream out(shard);
    WriteShard(out, options, result);
    out.close();
    if (!out) {
        std::cerr << "mnemora-lab capacity: cannot write " << shard.string() << '\n';
        return 1;
    }
    std::cout << "wrote " << shard.string() << '\n';
    return 0;
}

int Merge(const std::vector<std::string>& args) {
    if (std::find(args.begin(), args.end(), "--help") != args.end() ||
        std::find(args.begin(), args.end(), "-h") != args.end()) {
        std::cout << CommandHelp(MergeUsage(), MergeHelp());
        return 0;
    }
    if (args.size() < 2) {
        return UsageError("merge", "needs the output folder and the shards' files");
    }
    std::vector<std::filesystem::path> shards(args.begin() + 1, args.end());
    auto merged = MergeShards(shards);
    if (const auto* problem = std::get_if<std::string>(&merged)) {
        std::cerr << "mnemora-lab merge: " << *problem << '\n';
        return 1;
    }
    Merged& m = std::get<Merged>(merged);
    m.Options.OutDir = args[0];
    if (!MakeFolder("merge", m.Options.OutDir)) {
        return 1;
    }
    return WriteExperiment("merge", m.Options, m.Result);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::cerr << Usage();
        return 2;
    }
    const std::string& command = args[0];
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << Usage();
        return 0;
    }
    try {
        if (command == "run") {
            return Run(rest);
        }
        if (command == "capacity") {
            return Capacity(rest);
        }
        if (command == "merge") {
            return Merge(rest);
        }
    } catch (const std::exception& failure) {
        std::cerr << "mnemora-lab: " << failure.what() << '\n';
        return 1;
    }
    return UsageError("", "unknown command \"" + command + "\" (known: run, capacity, merge)");
}
