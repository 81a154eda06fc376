/*
 * Wraps CLI11 so that programs declare options with their own value readers and get uniform error
 * messages and help. Options, switches and operands have to be declared before Parse. Parse first
 * lets CLI11 split the arguments into strings, and runs the readers and switch actions after that
 * has succeeded. It stops at the first problem and reports it in the outcome. The help and
 * synopsis come from the same declarations, in the order they were made.
 */
#include "lab/command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>

namespace mnemora::lab {

namespace {

constexpr std::size_t HelpColumn = 24;  // where the text of a help entry starts
constexpr std::size_t HelpWidth = 92;   // the longest line a help entry makes

}  // namespace

// CLI11 writes into Value through a reference, so a Declared must not move once its option is
// added. That is why declared_ holds pointers, which may move as the vector grows.
struct CommandLine::Declared {
    std::string Name;
    std::string ValueName;  // empty for a switch
    std::string Help;
    std::string Default;
    std::string Missing;
    bool EmptyIsMissing = false;
    ValueReader Read;
    std::function<void()> Set;
    CLI::Option* Declaration = nullptr;
    std::string Value;
};

CommandLine::CommandLine() : app_(std::make_unique<CLI::App>()) {
    app_->set_help_flag("-h,--help", "shows this help");
    app_->allow_windows_style_options(false);
    app_->positionals_at_end(false);
}

// Defined here because deleting a Declared needs the complete type, which this file defines.
CommandLine::~CommandLine() = default;

// The name must begin with two dashes, since Parse cuts off two characters to match CLI11's
// messages. The reader returns an empty string on success, or else a phrase that completes "NAME
// needs ...".
void CommandLine::Option(const std::string& name, const std::string& valueName,
                         const std::string& help, const std::string& defaultText, ValueReader read,
                         const std::string& missing, bool emptyIsMissing) {
    auto declared = std::make_unique<Declared>();
    declared->Name = name;
    declared->ValueName = valueName;
    declared->Help = help;
    declared->Default = defaultText;
    declared->Missing = missing;
    declared->EmptyIsMissing = emptyIsMissing;
    declared->Read = std::move(read);
    declared->Declaration = app_->add_option(name, declared->Value, help)
                                ->type_name(valueName)
                                ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    declared_.push_back(std::move(declared));
}

void CommandLine::Switch(const std::string& name, const std::string& help,
                         std::function<void()> set) {
    auto declared = std::make_unique<Declared>();
    declared->Name = name;
    declared->Help = help;
    declared->Set = std::move(set);
    // Without disable_flag_override CLI11 would accept a value after an equals sign, as in
    // "--name=false".
    declared->Declaration = app_->add_flag(name, help)->disable_flag_override();
    declared_.push_back(std::move(declared));
}

void CommandLine::Operands(const std::string& name, OperandReader read) {
    operands_ = std::move(read);
    app_->add_option(name, operandValues_)->type_name(name);
}

CommandLine::Outcome CommandLine::Parse(const std::vector<std::string>& args) {
    Outcome outcome;
    operandValues_.clear();
    // CLI11 takes "--name=" as "--name" and the next argument as its value: an empty value is
    // given apart instead. It takes the arguments last first.
    std::vector<std::string> reversed;
    for (auto arg = args.rbegin(); arg != args.rend(); ++arg) {
        // This holds when the first equals sign is the last character, so "--name=" matches but
        // "--name=a=" does not. The empty value is pushed before the name because CLI11 takes from
        // the back.
        if (arg->rfind("--", 0) == 0 && arg->find('=') == arg->size() - 1) {
            reversed.push_back("");
            reversed.push_back(arg->substr(0, arg->size() - 1));
        } else {
            reversed.push_back(*arg);
        }
    }
    try {
        app_->parse(reversed);
    } catch (const CLI::CallForHelp&) {
        outcome.HelpAsked = true;
        return outcome;
    } catch (const CLI::ExtrasError&) {
        const std::vector<std::string> left = app_->remaining();
        outcome.Problem =
            "unknown option \"" + (left.empty() ? std::string() : left.front()) + "\"";
        return outcome;
    } catch (const CLI::ParseError& error) {
        // A missing value, or one given to a switch: CLI11 names the option first.
        const std::string what = error.what();
        for (const auto& d : declared_) {
            const std::string bare = d->Name.substr(2);
            // The colon or space after the name keeps an option from matching a longer one that
            // starts with the same letters.
            if (what.rfind(d->Name + ":", 0) == 0 || what.rfind(bare + ":", 0) == 0 ||
                what.rfind(bare + " ", 0) == 0) {
                outcome.Problem = d->ValueName.empty() ? d->Name + " takes no value"
                                                       : d->Name + " needs " + d->Missing;
                return outcome;
            }
        }
        outcome.Problem = what;
        return outcome;
    }
    // The values in the order they were given, each option's last.
    std::vector<const CLI::Option*> order;
    // parse_order has an entry for each occurrence. Removing the earlier one moves a repeated
    // option to its last place: "--a 1 --b 2 --a 3" is handled as b and then a, and a is read
    // once, with 3.
    for (const CLI::Option* given : app_->parse_order()) {
        order.erase(std::remove(order.begin(), order.end(), given), order.end());
        order.push_back(given);
    }
    for (const CLI::Option* given : order) {
        for (const auto& d : declared_) {
            if (d->Declaration != given) {
                continue;
            }
            // Options handled before a problem have already taken effect, so a caller should not
            // go on with its settings when Problem is set.
            if (d->ValueName.empty()) {
                d->Set();
            } else if (d->EmptyIsMissing && d->Value.empty()) {
                outcome.Problem = d->Name + " needs " + d->Missing;
            } else if (const std::string needs = d->Read(d->Value); !needs.empty()) {
                outcome.Problem = d->Name + " needs " + needs + ", not \"" + d->Value + "\"";
            }
            if (!outcome.Problem.empty()) {
                return outcome;
            }
        }
    }
    // Operands are read after the options wherever they stood among the arguments. Their reader
    // returns a complete message, which is passed on unchanged.
    for (const std::string& operand : operandValues_) {
        if (!operands_) {
            outcome.Problem = "unknown option \"" + operand + "\"";
            return outcome;
        }
        if (std::string problem = operands_(operand); !problem.empty()) {
            outcome.Problem = std::move(problem);
            return outcome;
        }
    }
    return outcome;
}

std::string CommandLine::OptionsHelp() const {
    std::string text;
    for (const auto& d : declared_) {
        std::string left = d->Name;
        if (!d->ValueName.empty()) {
            left += " " + d->ValueName;
        }
        std::string help = d->Help;
        if (!d->Default.empty()) {
            help += " (default " + d->Default + ")";
        }
        text += HelpEntry(left, help);
    }
    return text;
}

std::string CommandLine::Synopsis() const {
    std::string text;
    for (const auto& d : declared_) {
        text += text.empty() ? "[" : " [";
        text += d->Name;
        if (!d->ValueName.empty()) {
            text += " " + d->ValueName;
        }
        text += "]";
    }
    return text;
}

// Lays out one entry with the option on the left and its text wrapped from HelpColumn on, which
// leaves 92 - 24 = 68 characters a line for the text.
std::string HelpEntry(const std::string& left, const std::string& text) {
    std::string entry;
    std::string line = "  " + left;
    // Two spaces of indent and a gap of two leave 20 characters for the left part; one of 21 gets
    // a line of its own.
    if (line.size() + 2 > HelpColumn) {  // too wide: the text starts on the next line
        entry = line + "\n";
        line.clear();
    }
    line.resize(HelpColumn, ' ');
    bool lineHasWord = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string word = text.substr(start, end - start);
        // Wrapping needs a word already on the line, so a word too long for the width is kept
        // whole and overruns it instead of leaving a blank line before it.
        if (lineHasWord && line.size() + 1 + word.size() > HelpWidth) {
            entry += line + "\n";
            line = std::string(HelpColumn, ' ');
            lineHasWord = false;
        }
        if (lineHasWord) {
            line += ' ';
        }
        line += word;
        lineHasWord = true;
        start = end + 1;
    }
    return entry + line + "\n";
}

}  // namespace mnemora::lab
