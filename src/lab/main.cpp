// mnemora-lab: the memory of Mnemora without its windows.
//
//   mnemora-lab run [--pattern-file PATH] SCRIPT   replays a script of user actions
//   mnemora-lab capacity [OPTIONS]                 measures recall against load

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "lab/capacity.h"
#include "lab/plot.h"
#include "lab/script.h"
#include "patterns/pattern_file.h"

namespace {

using namespace mnemora;
using namespace mnemora::lab;

constexpr const char* Usage = R"(Usage:
  mnemora-lab run [--pattern-file PATH] SCRIPT
  mnemora-lab capacity [OPTIONS]

run: replays the user actions in SCRIPT ("-" reads standard input) from a fresh start of the
window, one action a line ("#" starts a comment):
  letter [X]            the letter box holds X (or nothing) and Enter is pressed
  learn                 the "learn" button
  noise N               the noise box set to N (0-99), then "apply noise"
  update [K]            the "Update" button, K times (default 1)
  toggle K              a click on cell K (0-155, row by row from the top left)
  clear | reset         the "Clear" or "Reset" button
  mode discrete|continuous      an option button of the settings dialog
  timing sequential|parallel    an option button of the settings dialog
  timestep V            the time-step scroll bar moved to V (0.1-1.0; continuous mode)
  print WHAT            one JSON line on standard output; WHAT is grid, state, potential,
                        weights, count, time, timestep or energy
Messages the window would show go to standard error as "message: TEXT". A malformed line
stops the run with exit status 2. Letters come from ./pattern2 unless --pattern-file says.

capacity: stores P = 1 ... Pmax patterns, starts from each one corrupted by noise, presses
Update until the state repeats (a fixed point or a 2-cycle) or the step limit is reached, and
records whether the stored pattern came back exactly. Writes capacity.csv, capacity.svg and
capacity.png into the output folder.
  --patterns PMAX       largest number of stored patterns, 1-255 (default 40)
  --letters             store the letters A, B, ... of the pattern file (PMAX at most 26)
  --pattern-file PATH   the pattern file for --letters (default ./pattern2)
  --noise N             noise level in percent, 0-99 (default 10)
  --trials T            trials per P, each with its own patterns and noise (default 20)
  --seed S              seed of every trial's generators (default 1)
  --threads N           worker threads (default: every core); the results do not depend on it
  --steps N             step limit of a run (default 100)
  --dynamics LIST       comma-separated: discrete-sequential, discrete-parallel,
                        continuous-sequential, continuous-parallel, discrete, continuous,
                        all (default all)
  --timestep LIST       time steps of the continuous dynamics, from 0.1 to 1.0, separated
                        by commas (default 0.1,1)
  --out DIR             output folder, created when missing (default .)
)";

int UsageError(const std::string& command, const std::string& problem) {
    std::cerr << "mnemora-lab" << (command.empty() ? "" : " " + command) << ": " << problem
              << "\nTry \"mnemora-lab --help\".\n";
    return 2;
}

int Run(const std::vector<std::string>& args) {
    std::filesystem::path patternFile = PatternFile();
    std::string script;
    bool haveScript = false;
    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string& arg = args[k];
        if (arg == "--pattern-file" || arg.rfind("--pattern-file=", 0) == 0) {
            std::string value;
            if (arg == "--pattern-file") {
                if (k + 1 >= args.size()) {
                    return UsageError("run", "--pattern-file needs a file");
                }
                value = args[++k];
            } else {
                value = arg.substr(std::string("--pattern-file=").size());
            }
            if (value.empty()) {
                return UsageError("run", "--pattern-file needs a file");
            }
            patternFile = value;
        } else if (arg.size() > 1 && arg[0] == '-') {  // "-" alone is standard input
            return UsageError("run", "unknown option \"" + arg + "\"");
        } else if (haveScript) {
            return UsageError("run",
                              "takes one script, but got \"" + script + "\" and \"" + arg + "\"");
        } else {
            script = arg;
            haveScript = true;
        }
    }
    if (!haveScript) {
        return UsageError("run", "needs a script file, or - for standard input");
    }
    if (script == "-") {
        return RunScript(std::cin, std::cout, std::cerr, patternFile);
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
    return RunScript(in, std::cout, std::cerr, patternFile);
}

// A one-line progress bar, redrawn in place.
class ProgressBar {
  public:
    void operator()(long done, long total) {
        const double fraction = total > 0 ? static_cast<double>(done) / total : 1.0;
        const int width = 40;
        const int filled = static_cast<int>(fraction * width);
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        std::string bar(static_cast<std::size_t>(filled), '#');
        bar.resize(width, '.');
        char line[160];
        if (done > 0 && done < total) {
            std::snprintf(line, sizeof line, "\r[%s] %3d %%  %.0f s left ", bar.c_str(),
                          static_cast<int>(fraction * 100), elapsed * (1 - fraction) / fraction);
        } else {
            std::snprintf(line, sizeof line, "\r[%s] %3d %%  %.0f s       ", bar.c_str(),
                          static_cast<int>(fraction * 100), elapsed);
        }
        std::cerr << line << std::flush;
    }

  private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

int Capacity(const std::vector<std::string>& args) {
    auto parsed = ParseCapacityOptions(args);
    if (const auto* problem = std::get_if<std::string>(&parsed)) {
        return UsageError("capacity", *problem);
    }
    const CapacityOptions& options = std::get<CapacityOptions>(parsed);

    std::vector<Pattern> letters;
    if (options.Letters) {
        auto loaded = LetterPatterns(options.PatternFile, options.MaxPatterns);
        if (const auto* problem = std::get_if<std::string>(&loaded)) {
            std::cerr << "mnemora-lab capacity: " << *problem << '\n';
            return 1;
        }
        letters = std::get<std::vector<Pattern>>(loaded);
    }
    std::error_code error;
    std::filesystem::create_directories(options.OutDir, error);
    if (error) {
        std::cerr << "mnemora-lab capacity: cannot create " << options.OutDir.string() << ": "
                  << error.message() << '\n';
        return 1;
    }

    ProgressFunction progress;
    if (isatty(STDERR_FILENO)) {
        progress = ProgressBar{};
    }
    const CapacityResult result = RunCapacity(options, letters, progress);
    if (progress) {
        std::cerr << '\n';
    }

    const auto csv = options.OutDir / "capacity.csv";
    std::ofstream out(csv);
    WriteCsv(out, options, result);
    out.close();
    if (!out) {
        std::cerr << "mnemora-lab capacity: cannot write " << csv.string() << '\n';
        return 1;
    }
    const auto svg = options.OutDir / "capacity.svg";
    const auto png = options.OutDir / "capacity.png";
    if (const std::string problem = WritePlot(options, result, svg, png); !problem.empty()) {
        std::cerr << "mnemora-lab capacity: " << problem << '\n';
        return 1;
    }
    std::cout << Summary(options, result) << "wrote " << csv.string() << ", " << svg.string()
              << ", " << png.string() << '\n';
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::cerr << Usage;
        return 2;
    }
    const std::string& command = args[0];
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << Usage;
        return 0;
    }
    try {
        if (command == "run") {
            return Run(rest);
        }
        if (command == "capacity") {
            return Capacity(rest);
        }
    } catch (const std::exception& failure) {
        std::cerr << "mnemora-lab: " << failure.what() << '\n';
        return 1;
    }
    return UsageError("", "unknown command \"" + command + "\" (known: run, capacity)");
}
