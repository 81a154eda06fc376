#include "lab/run_options.h"

#include <optional>

#include "lab/command_line.h"
#include "patterns/pattern_file.h"

namespace mnemora::lab {

namespace {

// The options while they are being read; the script stays missing until one is named.
struct RunArguments {
    RunOptions Options{PatternFile(), {}, {}};
    std::optional<std::string> Script;
};

// Every option of the command, in the order of its help, declared into `line` to be read into
// `given`.
void Declare(CommandLine& line, RunArguments& given) {
    line.Option(
        "--pattern-file", "PATH", "the pattern file the letters come from", "./pattern2",
        [&given](const std::string& value) {
            given.Options.PatternFile = value;
            return std::string();
        },
        "a file", true);
    line.Option(
        "--memory", "FILE",
        "a saved memory to start from, as a script's save wrote it, instead of the window as it "
        "opens",
        "",
        [&given](const std::string& value) {
            given.Options.Memory = value;
            return std::string();
        },
        "a file", true);
    line.Operands("SCRIPT", [&given](const std::string& operand) {
        if (given.Script) {
            return "takes one script, but got \"" + *given.Script + "\" and \"" + operand + "\"";
        }
        given.Script = operand;
        return std::string();
    });
}

// The actions of a script, one a line, as the help lists them.
struct ScriptAction {
    std::string_view Line;
    std::string_view Does;
};
constexpr ScriptAction Actions[] = {
    {"letter [X]", "the letter box holds X (or nothing) and Enter is pressed"},
    {"learn", "the \"learn\" button"},
    {"noise N", "the noise box set to N (0-99), then \"apply noise\""},
    {"update [K]", "the \"Update\" button, K times (default 1)"},
    {"settle [LIMIT]",
     "\"Update\" pressed until the network is at a fixed point or in a 2-cycle, at most LIMIT "
     "times (default 200)"},
    {"toggle K", "a click on cell K (0-155, row by row from the top left)"},
    {"clear | reset", "the \"Clear\" or \"Reset\" button"},
    {"mode discrete|continuous", "an option button of the settings dialog"},
    {"timing sequential|parallel", "an option button of the settings dialog"},
    {"timestep V", "the time-step scroll bar moved to V (0.1-1.0; continuous mode)"},
    {"save FILE", "everything the windows hold written to FILE, a memory --memory reads"},
    {"print WHAT",
     "one JSON line on standard output; WHAT is grid, state, potential, weights, count, time, "
     "timestep, energy, rest (fixed point, 2-cycle or moving), overlaps (per stored pattern "
     "[m, distance, inverse distance]) or rule (the storage rule and the field)"},
    {"rule NAME",
     "the lab's storage rule (not the window's): hebb (the default), projection, storkey or "
     "diederich-opper [margin K (1)] [sweeps N (100)]; the weights are made anew from the "
     "stored patterns, and learn stores by it"},
    {"rule DENSE",
     "a dense memory of the stored patterns instead: dense-poly [N (3)], dense-rpoly [N (3)] "
     "(x^N, max(x, 0)^N; N 2-40), dense-exp [B (1)] (e^(B x)) or modern [B (1)] [one-step] "
     "(v <- X^T softmax(B X v), one step or to convergence; B above 0, at most 300); discrete "
     "dynamics in either timing, print energy gives its own (\"scale\" E, or ln(-E) for "
     "dense-exp), learn stores as the window does, save is refused"},
    {"field rounded|exact",
     "the lab's field (not the window's): rounded after every term (the default) or exact, in "
     "double precision"},
    {"neurons N",
     "the lab's network of N neurons (8-16384; the window's has 156), before anything is "
     "stored, learned or changed: the grid is N cells of one row, letter, save and --memory "
     "need 156"},
    {"pattern random",
     "a random pattern put on the grid, as a letter is, drawn from the run's "
     "random source"},
};

}  // namespace

std::variant<RunOptions, std::string> ParseRunOptions(const std::vector<std::string>& args) {
    RunArguments given;
    CommandLine line;
    Declare(line, given);
    const CommandLine::Outcome read = line.Parse(args);
    if (read.HelpAsked) {
        return std::string("unknown option \"--help\"");
    }
    if (!read.Problem.empty()) {
        return read.Problem;
    }
    if (!given.Script) {
        return std::string("needs a script file, or - for standard input");
    }
    given.Options.Script = *given.Script;
    return given.Options;
}

bool RunHelpAsked(const std::vector<std::string>& args) {
    RunArguments given;
    CommandLine line;
    Declare(line, given);
    return line.Parse(args).HelpAsked;
}

std::string RunUsage() {
    RunArguments given;
    CommandLine line;
    Declare(line, given);
    return "mnemora-lab run " + line.Synopsis() + " SCRIPT";
}

std::string RunHelp() {
    RunArguments given;
    CommandLine line;
    Declare(line, given);
    std::string text =
        "run: replays the user actions in SCRIPT (\"-\" reads standard input) from a fresh "
        "start of the\nwindow, one action a line (\"#\" starts a comment):\n";
    for (const ScriptAction& action : Actions) {
        text += HelpEntry(std::string(action.Line), std::string(action.Does));
    }
    return text +
           "Messages the window would show go to standard error as \"message: TEXT\". A "
           "malformed line\nstops the run with exit status 2.\nOptions:\n" +
           line.OptionsHelp();
}

}  // namespace mnemora::lab
