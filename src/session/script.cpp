#include "session/script.h"

#include <charconv>
#include <cstdio>
#include <istream>
#include <memory>
#include <ostream>
#include <vector>

#include "session/dense_choice.h"
#include "session/lab_choices.h"
#include "session/memory_choice.h"
#include "session/memory_file.h"
#include "session/neuron_numbers.h"
#include "session/number_text.h"
#include "session/rest.h"
#include "session/sized_script.h"

namespace mnemora::session {

std::vector<std::string> WordsOf(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : line.substr(0, line.find('#'))) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f') {
            if (!word.empty()) {
                words.push_back(word);
                word.clear();
            }
        } else {
            word += c;
        }
    }
    if (!word.empty()) {
        words.push_back(word);
    }
    return words;
}

namespace {

// Number of characters in UTF-8 text: every byte that does not continue a sequence.
std::size_t CharacterCount(const std::string& text) {
    std::size_t count = 0;
    for (const char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++count;
        }
    }
    return count;
}

// Text from the script, quoted for an error line; control bytes written as \xHH.
std::string Quoted(const std::string& text) {
    return QuotedText(text);
}

}  // namespace

bool CarryOn(ScriptControl* control, std::uint64_t done, std::uint64_t total) {
    if (control == nullptr) {
        return true;
    }
    if (control->Progress && done % 1024 == 0 && total >= 1024) {
        control->Progress(done, total);
    }
    if (control->UpdateBudget == 0 || (control->Interrupted && control->Interrupted())) {
        control->Stopped = true;
        control->StoppedDone = done;
        control->StoppedTotal = total;
        return false;
    }
    --control->UpdateBudget;
    return true;
}

void Pressed(ScriptControl* control) {
    if (control != nullptr && control->Updated) {
        control->Updated();
    }
}

void Finished(ScriptControl* control, std::uint64_t total) {
    if (control != nullptr && control->Progress && !control->Stopped && total >= 1024) {
        control->Progress(total, total);
    }
}

namespace {

// `rule NAME [margin K] [sweeps N]`, the margin and the sweeps for diederich-opper alone; or
// a dense rule with its parameters (ReadDenseRule).
ParsedLine ParseRule(const std::vector<std::string>& words, Action action) {
    const std::string rules =
        "hebb, projection, storkey, diederich-opper, dense-poly, dense-rpoly, dense-exp or modern";
    if (words.size() < 2) {
        return "rule needs " + rules;
    }
    if (IsDenseRuleName(words[1])) {
        auto dense = ReadDenseRule(words[1], {words.begin() + 2, words.end()});
        if (auto* problem = std::get_if<std::string>(&dense)) {
            return "rule " + *problem;
        }
        action.kind = Action::Kind::Rule;
        action.Dense = std::get<DenseSettings>(dense);
        return action;
    }
    const auto rule = LearningRuleNamed(words[1]);
    if (!rule) {
        return "rule needs " + rules + ", not " + Quoted(words[1]);
    }
    action.kind = Action::Kind::Rule;
    action.Rule = *rule;
    bool marginGiven = false;
    bool sweepsGiven = false;
    for (std::size_t k = 2; k < words.size(); k += 2) {
        const std::string& key = words[k];
        if (*rule != LearningRule::DiederichOpper) {
            return "rule " + words[1] + " takes nothing more, but got " + Quoted(key) +
                   " (margin and sweeps are diederich-opper's)";
        }
        const bool margin = key == "margin";
        if ((!margin && key != "sweeps") || (margin ? marginGiven : sweepsGiven)) {
            return "rule diederich-opper takes margin K and sweeps N, each once, not " +
                   Quoted(key);
        }
        const std::string value = k + 1 < words.size() ? words[k + 1] : "";
        if (margin) {
            const auto kappa = DecimalNumber(value, 0.0, MostMargin);
            if (!kappa || *kappa <= 0.0) {
                return "margin needs a number above 0 and at most 1000, not " + Quoted(value);
            }
            action.Perceptron.Margin = *kappa;
            marginGiven = true;
        } else {
            const auto sweeps = WholeNumber(value, 1, MostSweeps);
            if (!sweeps) {
                return "sweeps needs a whole number from 1 to 100000, not " + Quoted(value);
            }
            action.Perceptron.SweepLimit = static_cast<int>(*sweeps);
            sweepsGiven = true;
        }
    }
    return action;
}

}  // namespace

ParsedLine ParseLine(const std::string& line) {
    const std::vector<std::string> words = WordsOf(line);
    if (words.empty()) {
        return std::monostate{};
    }
    const std::string& verb = words[0];
    const std::size_t arguments = words.size() - 1;
    const std::string argument = arguments > 0 ? words[1] : "";
    Action action;

    auto noArgument = [&](Action::Kind kind) -> ParsedLine {
        if (arguments > 0) {
            return verb + " takes no argument, but got " + Quoted(argument);
        }
        action.kind = kind;
        return action;
    };
    auto oneArgument = [&](const std::string& needs) -> std::optional<std::string> {
        if (arguments == 0) {
            return verb + " needs " + needs;
        }
        if (arguments > 1) {
            return verb + " takes one argument (" + needs + "), but got " +
                   std::to_string(arguments);
        }
        return std::nullopt;
    };

    if (verb == "letter") {
        if (arguments > 1 || CharacterCount(argument) > 1) {
            std::string text = argument;
            for (std::size_t k = 2; k < words.size(); ++k) {
                text += " " + words[k];
            }
            return "the letter box holds one character at most, but got " + Quoted(text);
        }
        action.kind = Action::Kind::Letter;
        action.Text = argument;
        return action;
    }
    if (verb == "learn") {
        return noArgument(Action::Kind::Learn);
    }
    if (verb == "clear") {
        return noArgument(Action::Kind::Clear);
    }
    if (verb == "reset") {
        return noArgument(Action::Kind::Reset);
    }
    if (verb == "noise") {
        if (auto error = oneArgument("a noise level from 0 to 99")) {
            return *error;
        }
        const auto level = WholeNumber(argument, 0, 99);
        if (!level) {
            return "noise needs a noise level from 0 to 99, not " + Quoted(argument);
        }
        action.kind = Action::Kind::Noise;
        action.Argument = static_cast<int>(*level);
        return action;
    }
    if (verb == "update") {
        if (arguments > 1) {
            return "update takes at most one argument (a number of steps), but got " +
                   std::to_string(arguments);
        }
        action.kind = Action::Kind::Update;
        action.Argument = 1;
        if (arguments == 1) {
            const auto steps = WholeNumber(argument, 1, 1'000'000'000);
            if (!steps) {
                return "update needs a number of steps from 1 to 1000000000, not " +
                       Quoted(argument);
            }
            action.Argument = static_cast<int>(*steps);
        }
        return action;
    }
    if (verb == "settle") {
        if (arguments > 1) {
            return "settle takes at most one argument (a limit of Updates), but got " +
                   std::to_string(arguments);
        }
        action.kind = Action::Kind::Settle;
        action.Argument = DefaultRestLimit;
        if (arguments == 1) {
            const auto limit = WholeNumber(argument, 1, 1'000'000'000);
            if (!limit) {
                return "settle needs a limit of Updates from 1 to 1000000000, not " +
                       Quoted(argument);
            }
            action.Argument = static_cast<int>(*limit);
        }
        return action;
    }
    if (verb == "toggle") {
        if (auto error = oneArgument("a cell number from 0 to 155")) {
            return *error;
        }
        // Beyond 155 only in a network of more neurons (sized_script.h).
        const auto cell = NeuronNumbered(argument, MostNeurons);
        if (!cell) {
            return "toggle needs a cell number from 0 to 155, not " + Quoted(argument);
        }
        action.kind = Action::Kind::Toggle;
        action.Argument = *cell;
        return action;
    }
    if (verb == "mode") {
        if (auto error = oneArgument("discrete or continuous")) {
            return *error;
        }
        if (argument != "discrete" && argument != "continuous") {
            return "mode needs discrete or continuous, not " + Quoted(argument);
        }
        action.kind = Action::Kind::Mode;
        action.Mode = argument == "discrete" ? UpdateMode::Discrete : UpdateMode::Continuous;
        return action;
    }
    if (verb == "timing") {
        if (auto error = oneArgument("sequential or parallel")) {
            return *error;
        }
        if (argument != "sequential" && argument != "parallel") {
            return "timing needs sequential or parallel, not " + Quoted(argument);
        }
        action.kind = Action::Kind::Timing;
        action.Timing = argument == "parallel" ? UpdateTiming::Parallel : UpdateTiming::Sequential;
        return action;
    }
    if (verb == "timestep") {
        if (auto error = oneArgument("a time step of 0.1, 0.2, ..., 1.0")) {
            return *error;
        }
        const auto position = TimeStepTenths(argument);
        if (!position) {
            return "timestep needs one of 0.1, 0.2, ..., 1.0, not " + Quoted(argument);
        }
        action.kind = Action::Kind::TimeStep;
        action.Argument = *position;
        return action;
    }
    if (verb == "save") {
        if (arguments == 0) {
            return std::string("save needs a file to write the memory to");
        }
        action.kind = Action::Kind::Save;
        action.Text = argument;
        for (std::size_t k = 2; k < words.size(); ++k) {
            action.Text += " " + words[k];
        }
        return action;
    }
    if (verb == "rule") {
        return ParseRule(words, action);
    }
    if (verb == "neurons") {
        if (auto error = oneArgument("a number of neurons from 8 to 16384")) {
            return *error;
        }
        const auto neurons = WholeNumber(argument, FewestNeurons, MostNeurons);
        if (!neurons) {
            return "neurons needs a number of neurons from 8 to 16384, not " + Quoted(argument);
        }
        action.kind = Action::Kind::Neurons;
        action.Argument = static_cast<int>(*neurons);
        return action;
    }
    if (verb == "pattern") {
        if (auto error = oneArgument("random")) {
            return *error;
        }
        if (argument != "random") {
            return "pattern needs random, not " + Quoted(argument);
        }
        action.kind = Action::Kind::Pattern;
        return action;
    }
    if (verb == "field") {
        if (auto error = oneArgument("rounded or exact")) {
            return *error;
        }
        const auto field = FieldRuleNamed(argument);
        if (!field) {
            return "field needs rounded or exact, not " + Quoted(argument);
        }
        action.kind = Action::Kind::Field;
        action.Field = *field;
        return action;
    }
    if (verb == "print") {
        const std::string names =
            "grid, state, potential, weights, count, time, timestep, energy, rest, overlaps or "
            "rule";
        if (auto error = oneArgument(names)) {
            return *error;
        }
        for (int k = 0; k <= static_cast<int>(PrintWhat::Rule); ++k) {
            if (argument == PrintName(static_cast<PrintWhat>(k))) {
                action.kind = Action::Kind::Print;
                action.What = static_cast<PrintWhat>(k);
                return action;
            }
        }
        return "print needs " + names + ", not " + Quoted(argument);
    }
    return "unknown action " + Quoted(verb) +
           " (known: letter, learn, noise, update, settle, toggle, clear, reset, mode, timing, "
           "timestep, save, print, rule, field, neurons, pattern)";
}

// RunAction for everything but a dense memory's actions.
std::string RunClassicalAction(Session& session, const Action& action, std::ostream& out,
                               std::ostream& err, ScriptControl* control);

namespace {

// The actions that read or change a dense memory, at any size: the rule chosen, the Updates,
// energy and rest, save (refused). Returns whether `action` was one of them, with `problem`
// what makes it impossible.
bool RunDenseAction(Session& session, const Action& action, std::ostream& out,
                    ScriptControl* control, std::string& problem) {
    if (action.kind == Action::Kind::Rule && action.Dense) {
        problem = ChooseDenseRule(session, *action.Dense);
        return true;
    }
    if (!HasDenseMemory(session)) {
        return false;
    }
    switch (action.kind) {
        case Action::Kind::Update:
        case Action::Kind::Settle: {
            problem = UpdateProblem(session);
            if (!problem.empty()) {
                return true;
            }
            const bool settle = action.kind == Action::Kind::Settle;
            for (int k = 0; k < action.Argument; ++k) {
                if ((settle && RestWith(session) != Rest::Moving) ||
                    !CarryOn(control, static_cast<std::uint64_t>(k),
                             static_cast<std::uint64_t>(action.Argument))) {
                    break;
                }
                PressUpdateWith(session);
                Pressed(control);
            }
            Finished(control, static_cast<std::uint64_t>(action.Argument));
            return true;
        }
        case Action::Kind::Print:
            if (action.What != PrintWhat::Energy && action.What != PrintWhat::Rest) {
                return false;
            }
            if (action.What == PrintWhat::Rest &&
                !(problem = DenseUpdateProblem(session)).empty()) {
                return true;
            }
            {
                const PrintText print = PrintOf(session, action.What);
                out << print.Json << '\n' << std::flush;
                if (control != nullptr && control->Printed) {
                    control->Printed(print);
                }
            }
            return true;
        default:
            return false;
    }
}

}  // namespace

std::string RunAction(Session& session, const Action& action, std::ostream& out, std::ostream& err,
                      ScriptControl* control) {
    if (std::string problem; RunDenseAction(session, action, out, control, problem)) {
        return problem;
    }
    if (action.kind == Action::Kind::Learn || action.kind == Action::Kind::Reset ||
        action.kind == Action::Kind::Neurons) {
        ForgetDenseRun(session);  // the memory changes with the stored patterns
    }
    if (action.kind == Action::Kind::Rule) {
        return ChooseClassicalRule(session, action.Rule, [&] {
            return RunClassicalAction(session, action, out, err, control);
        });
    }
    return RunClassicalAction(session, action, out, err, control);
}

std::string RunClassicalAction(Session& session, const Action& action, std::ostream& out,
                               std::ostream& err, ScriptControl* control) {
    if (IsSizedAction(session, action)) {
        return RunSizedAction(session, action, out, err, control);
    }
    Network& net = session.Net;
    MainWindow& main = session.Main;
    Message message;
    switch (action.kind) {
        case Action::Kind::Letter:
            main.LetterText = action.Text;
            message = PressApplyLetter(net, main, session.PatternFile);
            break;
        case Action::Kind::Learn:
            message = PressLearnWith(session);
            break;
        case Action::Kind::Noise:
            SetNoiseLevel(main, static_cast<std::uint8_t>(action.Argument));
            PressApplyNoise(net, main, session.Random);
            break;
        case Action::Kind::Update: {
            for (int k = 0; k < action.Argument; ++k) {
                if (!CarryOn(control, static_cast<std::uint64_t>(k),
                             static_cast<std::uint64_t>(action.Argument))) {
                    break;
                }
                PressUpdateWith(session);  // the classical memory's: it always runs
                Pressed(control);
            }
            Finished(control, static_cast<std::uint64_t>(action.Argument));
            break;
        }
        case Action::Kind::Settle:
            Settle(
                net, main, session.Settings, action.Argument, nullptr,
                [&](int pressed) {
                    return CarryOn(control, static_cast<std::uint64_t>(pressed),
                                   static_cast<std::uint64_t>(action.Argument));
                },
                FieldSettingOf(session), [&] { Pressed(control); });
            Finished(control, static_cast<std::uint64_t>(action.Argument));
            break;
        case Action::Kind::Toggle:
            if (action.Argument >= NeuronCount) {
                return "toggle needs a cell number from 0 to 155, not \"" +
                       std::to_string(action.Argument) + "\"";
            }
            ClickCell(net, main, action.Argument);
            break;
        case Action::Kind::Clear:
            PressClear(net, main);
            break;
        case Action::Kind::Reset:
            PressResetWith(session);
            break;
        case Action::Kind::Mode:
            ClickMode(session.Settings, net, action.Mode);
            break;
        case Action::Kind::Timing:
            ClickTiming(session.Settings, action.Timing);
            break;
        case Action::Kind::TimeStep:
            if (!MoveTimeStepBar(session.Settings, net, action.Argument)) {
                return "the time-step scroll bar is disabled in discrete mode (choose "
                       "\"mode continuous\" first)";
            }
            break;
        case Action::Kind::Save:
            if (control != nullptr && !control->SavesAllowed) {
                return "save is not allowed here";
            }
            if (const Message failed = SaveMemory(session, action.Text)) {
                return *failed;
            }
            break;
        case Action::Kind::Print:
            if (control != nullptr && control->Printed) {
                const PrintText print = PrintOf(session, action.What);
                out << print.Json << '\n' << std::flush;
                control->Printed(print);
            } else {
                out << PrintLine(session, action.What) << '\n' << std::flush;
            }
            break;
        case Action::Kind::Rule: {
            RuleChoice choice = ChooseRule(session, action.Rule, action.Perceptron);
            if (!choice.Impossible.empty()) {
                return choice.Impossible;
            }
            message = std::move(choice.Said);
            break;
        }
        case Action::Kind::Field:
            if (std::string impossible = ChooseField(session, action.Field); !impossible.empty()) {
                return impossible;
            }
            break;
        case Action::Kind::Neurons:
            return ChooseNeurons(session, action.Argument);
        case Action::Kind::Pattern:
            PressRandomPattern(session);
            break;
    }
    if (message) {
        if (control != nullptr && control->Message) {
            control->Message(*message);
        } else {
            err << "message: " << *message << '\n' << std::flush;
        }
    }
    return {};
}

std::string CommentOf(const std::string& line) {
    const std::size_t hash = line.find('#');
    if (hash == std::string::npos) {
        return {};
    }
    const std::size_t start = line.find_first_not_of(" \t", hash + 1);
    const std::size_t end = line.find_last_not_of(" \t\r");
    return start == std::string::npos || end < start ? std::string()
                                                     : line.substr(start, end - start + 1);
}

int RunScript(std::istream& in, std::ostream& out, std::ostream& err,
              const std::filesystem::path& patternFile) {
    auto records = std::make_unique<SessionRecords>();
    StartSession(*records, patternFile);
    Session session = records->Refs();
    return RunScript(in, out, err, session);
}

int RunScript(std::istream& in, std::ostream& out, std::ostream& err, Session& session,
              ScriptControl* control) {
    std::string line;
    for (long number = 1; std::getline(in, line); ++number) {
        const ParsedLine parsed = ParseLine(line);
        std::string problem;
        if (const auto* error = std::get_if<std::string>(&parsed)) {
            problem = *error;
        } else if (const auto* action = std::get_if<Action>(&parsed)) {
            problem = RunAction(session, *action, out, err, control);
            if (control != nullptr && control->Stopped) {
                err << "line " << number << ": stopped after " << control->StoppedDone << " of "
                    << control->StoppedTotal << " Updates\n"
                    << std::flush;
                return 130;
            }
        }
        if (!problem.empty()) {
            err << "line " << number << ": " << problem << '\n' << std::flush;
            return 2;
        }
    }
    return 0;
}

}  // namespace mnemora::session
