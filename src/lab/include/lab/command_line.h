// A command's options, each declared once through CLI11: its name, the value it takes, its help
// with the range and the default, and how its value is read and checked.
//
// CLI11 reads the command line: `--name value` and `--name=value` alike, the operands, "-h" and
// "--help" wherever an option may stand. The values are checked once it has read them all, in
// the order they were given, so that the help is shown whatever else is wrong; the first
// problem is worded "NAME needs WHAT, not "VALUE"", "NAME needs a value", "NAME takes no value"
// or "unknown option "ARGUMENT"".
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace mnemora::lab {

/// Reads an option's value. Returns an empty text when it took the value, else what the option
/// needs ("a noise level from 0 to 99 (percent)").
using ValueReader = std::function<std::string(const std::string& value)>;

/// Reads an operand. Returns an empty text, or the whole text of what is wrong.
using OperandReader = std::function<std::string(const std::string& operand)>;

/// The options and operands of one command.
class CommandLine {
  public:
    CommandLine();
    ~CommandLine();
    CommandLine(const CommandLine&) = delete;
    CommandLine& operator=(const CommandLine&) = delete;

    /// An option that takes a value, "--noise N": `help` says what it is and what it takes;
    /// `defaultText` is shown as "(default ...)" unless empty; `missing` names what a missing or
    /// (with `emptyIsMissing`) empty value lacks.
    void Option(const std::string& name, const std::string& valueName, const std::string& help,
                const std::string& defaultText, ValueReader read,
                const std::string& missing = "a value", bool emptyIsMissing = false);

    /// A switch that takes no value: `set` runs when it is given.
    void Switch(const std::string& name, const std::string& help, std::function<void()> set);

    /// The operands, each read by `read` in order; `name` is what the usage line calls one.
    void Operands(const std::string& name, OperandReader read);

    /// What reading a command line came to.
    struct Outcome {
        /// "--help" or "-h" stood where an option may stand.
        bool HelpAsked = false;
        /// The first problem; empty when every argument was read.
        std::string Problem;
    };

    /// Reads `args` (the arguments after the command's name).
    Outcome Parse(const std::vector<std::string>& args);

    /// The help's list of options, one entry each in the order declared: "--noise N", then the
    /// help and " (default 10)" where there is a default (see HelpEntry).
    std::string OptionsHelp() const;

    /// The options as a usage line shows them: "[--pattern-file PATH] [--letters]".
    std::string Synopsis() const;

  private:
    struct Declared;
    std::unique_ptr<CLI::App> app_;
    std::vector<std::unique_ptr<Declared>> declared_;
    OperandReader operands_;
    std::vector<std::string> operandValues_;
};

/// One entry of a help list: "  " and `left` in a column of 22 (a wider `left` on a line of
/// its own), then `text` from column 24, wrapped to lines of at most 92 characters.
std::string HelpEntry(const std::string& left, const std::string& text);

}  // namespace mnemora::lab
