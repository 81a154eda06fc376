#include "session/memory_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

#include "engine/storage.h"
#include "engine/update_step.h"
#include "patterns/pattern_file.h"
#include "session/dense_choice.h"
#include "session/number_text.h"

namespace mnemora::session {
namespace {

// A memory is some 300 kB; anything far larger is not one.
constexpr std::uintmax_t LargestMemoryFile = 4u << 20;

const char* ModeWord(UpdateMode mode) {
    return mode == UpdateMode::Discrete ? "discrete" : "continuous";
}
const char* TimingWord(UpdateTiming timing) {
    return timing == UpdateTiming::Parallel ? "parallel" : "sequential";
}

template <typename Values, typename Format>
void AppendJoined(std::string& text, const Values& values, Format format) {
    bool first = true;
    for (const auto& v : values) {
        if (!first) {
            text += ' ';
        }
        first = false;
        text += format(v);
    }
}

// How the memory file names the rule of `lab`: "hebb", "diederich-opper margin 1 sweeps 100",
// or a dense memory's name and parameters, "dense-poly 3", "modern 1 one-step".
std::string RuleWords(const LabChoices& lab) {
    if (lab.Dense) {
        std::string words;
        for (const std::string& word : DenseRuleWords(*lab.Dense)) {
            words += (words.empty() ? "" : " ") + word;
        }
        return words;
    }
    std::string words = LearningRuleName(lab.Rule);
    if (lab.Rule == LearningRule::DiederichOpper) {
        words += " margin " + ShortestText(lab.Perceptron.Margin) + " sweeps " +
                 std::to_string(lab.Perceptron.SweepLimit);
    }
    return words;
}

// The cells as the file writes them: 156 digits, 1 for a red cell.
void AppendCells(std::string& text, const CellGrid& grid) {
    for (int k = 0; k < NeuronCount; ++k) {
        text += grid.CellColour(k) == OnColour ? '1' : '0';
    }
}

// The cells of a "cells" or "applied-letter" line; false for anything but 156 digits 0 or 1.
bool ReadCells(std::string_view cells, CellGrid& grid) {
    if (cells.size() != NeuronCount || cells.find_first_not_of("01") != std::string::npos) {
        return false;
    }
    for (int k = 0; k < NeuronCount; ++k) {
        grid.SetCellColour(k, cells[static_cast<std::size_t>(k)] == '1' ? OnColour : OffColour);
    }
    return true;
}

// The oldest format that holds the memory: 1 for Hebb and the rounded field, 2 for the other
// classical choices, 3 when there are letters to keep (a stored pattern learned as a letter, or
// a letter applied), 4 for a dense memory.
int FormatOf(const MainWindow& main, const LabChoices& lab) {
    if (lab.Dense) {
        return 4;
    }
    const bool letters =
        main.AppliedLetter != 0 || std::any_of(main.StoredLetters.begin(), main.StoredLetters.end(),
                                               [](char letter) { return letter != 0; });
    return letters ? 3 : lab.AreTheWindows() ? 1 : 2;
}

// How messages name the rule: "the Hebb rule", "the projection rule", ...
std::string RulePhrase(LearningRule rule) {
    return rule == LearningRule::Hebb ? std::string("the Hebb rule")
                                      : "the " + std::string(LearningRuleName(rule)) + " rule";
}

// The lines of the file, read one after another, each split into words.
class Reader {
  public:
    Reader(std::string_view text, std::string fileName) : file_(std::move(fileName)) {
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string_view::npos) {
                end = text.size();
            }
            std::string_view line = text.substr(start, end - start);
            if (!line.empty() && line.back() == '\r') {
                line.remove_suffix(1);
            }
            lines_.push_back(line);
            start = end + 1;
        }
    }

    // The next line's words, which must begin with `key` followed by `values` words (any
    // number when `values` is negative); nothing with `problem_` set otherwise.
    std::optional<std::vector<std::string_view>> Next(std::string_view key, int values) {
        if (!problem_.empty()) {
            return std::nullopt;
        }
        if (index_ >= lines_.size()) {
            Fail(index_, "the file ends before its \"" + std::string(key) + "\" line");
            return std::nullopt;
        }
        std::vector<std::string_view> words = Words(lines_[index_++]);
        if (words.empty() || words[0] != key) {
            Fail(index_, "expected a line beginning \"" + std::string(key) + "\", but found " +
                             Shown(words.empty() ? std::string_view() : words[0]));
            return std::nullopt;
        }
        words.erase(words.begin());
        if (values >= 0 && static_cast<int>(words.size()) != values) {
            Fail(index_, "\"" + std::string(key) + "\" needs " + std::to_string(values) +
                             (values == 1 ? " value" : " values") + ", but has " +
                             std::to_string(words.size()));
            return std::nullopt;
        }
        return words;
    }

    // The next line, whole.
    std::optional<std::string_view> NextRaw(std::string_view what) {
        if (!problem_.empty()) {
            return std::nullopt;
        }
        if (index_ >= lines_.size()) {
            Fail(index_, "the file ends before " + std::string(what));
            return std::nullopt;
        }
        return lines_[index_++];
    }

    bool AtEnd() const {
        return index_ >= lines_.size() || (index_ + 1 == lines_.size() && lines_[index_].empty());
    }

    // The number of the line last read, from 1.
    std::size_t LineNumber() const { return index_; }

    void Fail(std::size_t line, const std::string& what) {
        if (problem_.empty()) {
            problem_ = file_ + ": line " + std::to_string(line == 0 ? 1 : line) + ": " + what;
        }
    }
    void FailHere(const std::string& what) { Fail(index_, what); }
    bool Failed() const { return !problem_.empty(); }
    const std::string& Problem() const { return problem_; }
    const std::string& File() const { return file_; }

    // `word` as shown in a message: quoted, at most 40 characters, control bytes escaped.
    static std::string Shown(std::string_view word) { return QuotedText(word, 40); }

  private:
    static std::vector<std::string_view> Words(std::string_view line) {
        std::vector<std::string_view> words;
        std::size_t k = 0;
        while (k < line.size()) {
            while (k < line.size() && (line[k] == ' ' || line[k] == '\t')) {
                ++k;
            }
            const std::size_t start = k;
            while (k < line.size() && line[k] != ' ' && line[k] != '\t') {
                ++k;
            }
            if (k > start) {
                words.push_back(line.substr(start, k - start));
            }
        }
        return words;
    }

    std::vector<std::string_view> lines_;
    std::size_t index_ = 0;
    std::string file_;
    std::string problem_;
};

// A finite float or double written in decimal, as ShortestText writes it.
template <typename T>
std::optional<T> ReadFinite(std::string_view word) {
    if (word.empty() || (word[0] != '-' && (word[0] < '0' || word[0] > '9'))) {
        return std::nullopt;  // ReadNumber would also take "inf", "nan" and hexadecimal
    }
    T value = 0;
    const auto [end, error] = ReadNumber(word.data(), word.data() + word.size(), value);
    if (error != std::errc{} || end != word.data() + word.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<float> ReadFloat(std::string_view word) {
    return ReadFinite<float>(word);
}

// A whole number from `low` to `high`, written in decimal digits (a leading '-' allowed when
// `low` is negative); at most 19 of them, as many as INT64_MAX has.
std::optional<std::int64_t> ReadWhole(std::string_view word, std::int64_t low, std::int64_t high) {
    std::int64_t value = 0;
    const std::size_t digits = word.size() - (!word.empty() && word[0] == '-' ? 1 : 0);
    if (digits == 0 || digits > 19 ||
        word.find_first_not_of("-0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc{} || end != word.data() + word.size() || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

// One of two words.
template <typename T>
std::optional<T> ReadChoice(std::string_view word, const char* first, T firstValue,
                            const char* second, T secondValue) {
    if (word == first) {
        return firstValue;
    }
    if (word == second) {
        return secondValue;
    }
    return std::nullopt;
}

std::string Quoted(std::string_view word) {
    return Reader::Shown(word);
}

// The words after "rule": the rule's name and, for diederich-opper in format 2, "margin K
// sweeps N". Format 1 names hebb alone.
void ReadRule(Reader& in, const std::vector<std::string_view>& words, int format, LabChoices& lab) {
    if (words.empty()) {
        in.FailHere("\"rule\" needs the name of a storage rule");
        return;
    }
    if (const std::string name(words[0]); format >= 4 && IsDenseRuleName(name)) {
        // A dense memory: its weights are Hebb's, which its learn command goes on storing.
        auto dense = ReadDenseRule(name, {words.begin() + 1, words.end()});
        if (const auto* problem = std::get_if<std::string>(&dense)) {
            in.FailHere("\"rule\": " + *problem);
            return;
        }
        lab.Dense = std::get<DenseSettings>(dense);
        return;
    }
    const auto rule = LearningRuleNamed(words[0]);
    if (!rule) {
        in.FailHere(
            "the storage rule " + Quoted(words[0]) +
            " is not one this program knows (hebb, projection, storkey, "
            "diederich-opper" +
            std::string(format >= 4 ? ", dense-poly, dense-rpoly, dense-exp, modern)" : ")"));
        return;
    }
    if (format == 1 && *rule != LearningRule::Hebb) {
        in.FailHere("format 1 stores by \"hebb\" alone, not " + Quoted(words[0]));
        return;
    }
    const std::size_t values = *rule == LearningRule::DiederichOpper && format >= 2 ? 5 : 1;
    if (words.size() != values) {
        in.FailHere("\"rule " + std::string(words[0]) + "\" needs " +
                    (values == 1 ? std::string("nothing more") : "margin K sweeps N") +
                    ", but has " + std::to_string(words.size() - 1) + " more words");
        return;
    }
    lab.Rule = *rule;
    if (values == 5) {
        const auto margin = words[1] == "margin" ? ReadFinite<double>(words[2]) : std::nullopt;
        const auto sweeps =
            words[3] == "sweeps" ? ReadWhole(words[4], 1, MostSweeps) : std::nullopt;
        if (!margin || !(*margin > 0.0) || *margin > MostMargin || !sweeps) {
            in.FailHere(
                "\"rule diederich-opper\" needs margin K (above 0, at most 1000) and "
                "sweeps N (1 to 100000)");
            return;
        }
        lab.Perceptron = {*margin, static_cast<int>(*sweeps)};
    }
}

// Format 3's lines of letters: "pattern-letters" with a capital letter or "-" for each stored
// pattern, and "applied-letter" with "-", or the letter and the 156 digits of its cells.
void ReadLetters(Reader& in, Memory& memory) {
    if (const auto words = in.Next("pattern-letters", static_cast<int>(memory.Stored.size()))) {
        for (std::size_t k = 0; k < words->size(); ++k) {
            const std::string_view word = (*words)[k];
            if (word.size() != 1 || (word != "-" && (word[0] < 'A' || word[0] > 'Z'))) {
                in.FailHere("the letter of stored pattern " + std::to_string(k + 1) +
                            " must be one of A to Z, or - for none, not " + Quoted(word));
                return;
            }
            memory.StoredLetters[k] = word == "-" ? '\0' : word[0];
        }
    }
    if (const auto words = in.Next("applied-letter", -1)) {
        const bool none = words->size() == 1 && (*words)[0] == "-";
        const bool letter = words->size() == 2 && (*words)[0].size() == 1 &&
                            (*words)[0][0] >= 'A' && (*words)[0][0] <= 'Z';
        if (none) {
            return;
        }
        if (!letter || !ReadCells((*words)[1], memory.AppliedCells)) {
            in.FailHere(
                "\"applied-letter\" needs - for none, or a letter A to Z and the 156 digits 0 or 1 "
                "of the cells it painted");
            return;
        }
        memory.AppliedLetter = (*words)[0][0];
    }
}

// Format 4's line of the modern memory's continuous state: "continuous" and 156 numbers from -1
// to 1, each of the sign of the neuron's state (0 going with +1).
void ReadContinuous(Reader& in, Memory& memory) {
    const auto words = in.Next("continuous", NeuronCount);
    if (!words) {
        return;
    }
    memory.Continuous.assign(NeuronCount, 0.0);
    for (int k = 0; k < NeuronCount; ++k) {
        const std::string_view word = (*words)[static_cast<std::size_t>(k)];
        const auto v = ReadFinite<double>(word);
        const std::int16_t s = memory.Net.State[k];
        if (!v || *v < -1.0 || *v > 1.0 || (*v >= 0.0) != (s >= 0)) {
            in.FailHere("the continuous state of neuron " + std::to_string(k) +
                        " must be a number from -1 to 1 of the sign of its state, not " +
                        Quoted(word));
            memory.Continuous.clear();
            return;
        }
        memory.Continuous[static_cast<std::size_t>(k)] = *v;
    }
}

}  // namespace

std::string MemoryText(const Session& session) {
    const Network& net = session.Net;
    const MainWindow& main = session.Main;
    const SettingsDialog& settings = session.Settings;
    std::string text;
    text.reserve(400'000);
    const LabChoices lab = session.Lab != nullptr ? *session.Lab : LabChoices{};
    const int format = FormatOf(main, lab);
    text += "mnemora memory " + std::to_string(format) + "\nrule " + RuleWords(lab) + "\n";
    if (format >= 2) {
        text += "field " + std::string(FieldRuleName(lab.Field)) + "\n";
    }
    text += "patterns " + std::to_string(main.Stored.size()) + "\n";
    for (const Pattern& p : main.Stored) {
        for (const std::int16_t s : p) {
            text += s > 0 ? '+' : '-';
        }
        text += '\n';
    }
    text += "weights\n";
    for (const auto& row : net.Weights) {
        AppendJoined(text, row, [](float w) { return ShortestText(w); });
        text += '\n';
    }
    text += "state ";
    AppendJoined(text, net.State, [](std::int16_t s) { return std::to_string(s); });
    text += "\npotential ";
    AppendJoined(text, net.Potential, [](float u) { return ShortestText(u); });
    text += "\ncells ";
    AppendCells(text, main.Grid);
    text += "\nmode ";
    text += ModeWord(settings.Mode);
    text += "\ntiming ";
    text += TimingWord(settings.Timing);
    text += "\ntimestep-bar " + std::to_string(settings.TimeStepBar);
    text += "\ntimestep " + ShortestText(net.TimeStep);
    text += "\ntime " + ShortestText(main.ElapsedTime);
    text += "\nnoise " + std::to_string(main.NoiseLevel);
    text += "\nupdates " + std::to_string(main.Updates);
    text += "\nchanged " + std::to_string(main.ChangedCells);
    text += "\nrandom " + std::to_string(session.Random.Draws);
    if (format >= 3) {
        text += "\npattern-letters";
        for (const char letter : main.StoredLetters) {
            text += ' ';
            text += letter != 0 ? letter : '-';
        }
        text += "\napplied-letter ";
        if (main.AppliedLetter == 0) {
            text += '-';
        } else {
            text += main.AppliedLetter;
            text += ' ';
            AppendCells(text, main.AppliedCells);
        }
    }
    if (format >= 4 && lab.Dense->Function == DenseFunction::Modern) {
        text += "\ncontinuous ";
        const std::optional<DenseRun> run = DenseRunNow(session);
        if (run) {
            AppendJoined(text, run->Recall.Continuous, [](double v) { return ShortestText(v); });
        } else {
            AppendJoined(text, net.State, [](std::int16_t s) { return s >= 0 ? "1" : "-1"; });
        }
    }
    text += "\nend\n";
    return text;
}

std::variant<std::unique_ptr<Memory>, std::string> ParseMemory(std::string_view text,
                                                               const std::string& fileName) {
    Reader in(text, fileName);
    auto memory = std::make_unique<Memory>();
    int format = 1;

    // The first line says what the file is.
    {
        const auto line = in.NextRaw("its first line");
        if (!line) {
            return fileName + ": is empty, not a Mnemora memory";
        }
        std::istringstream words{std::string(*line)};
        std::string a, b, version, rest;
        words >> a >> b >> version;
        if (a != "mnemora" || b != "memory" || (words >> rest)) {
            return fileName + ": is not a Mnemora memory (its first line is " + Quoted(*line) +
                   ", not \"mnemora memory " + std::to_string(MemoryFormatVersion) + "\")";
        }
        const auto v = ReadWhole(version, 1, 999'999'999);
        if (!v) {
            return fileName + ": line 1: " + Quoted(version) + " is not a format version";
        }
        if (*v > MemoryFormatVersion) {
            return fileName + ": was written in format " + std::to_string(*v) +
                   " by a newer Mnemora; this one reads format " +
                   std::to_string(MemoryFormatVersion) + " and older and loaded nothing";
        }
        format = static_cast<int>(*v);
    }

    LabChoices& lab = memory->Lab;
    if (const auto rule = in.Next("rule", -1)) {
        ReadRule(in, *rule, format, lab);
    }
    if (format >= 2) {
        if (const auto words = in.Next("field", 1)) {
            if (const auto field = FieldRuleNamed((*words)[0])) {
                lab.Field = *field;
            } else {
                in.FailHere("the field must be rounded or exact, not " + Quoted((*words)[0]));
            }
        }
    }

    std::size_t patterns = 0;
    if (const auto count = in.Next("patterns", 1)) {
        const auto n = ReadWhole((*count)[0], 0, MaxPatternCount);
        if (!n) {
            in.FailHere("the number of patterns must be from 0 to 255, not " + Quoted((*count)[0]));
        } else {
            patterns = static_cast<std::size_t>(*n);
        }
    }
    for (std::size_t n = 0; n < patterns && !in.Failed(); ++n) {
        const auto line =
            in.NextRaw("pattern " + std::to_string(n + 1) + " of " + std::to_string(patterns));
        if (!line) {
            break;
        }
        if (line->size() != NeuronCount || line->find_first_not_of("+-") != std::string::npos) {
            in.FailHere("pattern " + std::to_string(n + 1) + " must be 156 signs + or -, not " +
                        Quoted(*line));
            break;
        }
        Pattern p{};
        for (int k = 0; k < NeuronCount; ++k) {
            p[static_cast<std::size_t>(k)] = (*line)[static_cast<std::size_t>(k)] == '+' ? 1 : -1;
        }
        memory->Stored.push_back(p);
    }

    Network& net = memory->Net;
    net.PatternCount = static_cast<std::uint8_t>(memory->Stored.size());
    in.Next("weights", 0);
    std::size_t weightsLine = in.LineNumber();
    for (int i = 0; i < NeuronCount && !in.Failed(); ++i) {
        const auto line = in.NextRaw("row " + std::to_string(i) + " of the weights");
        if (!line) {
            break;
        }
        std::size_t start = 0;
        int j = 0;
        for (; j < NeuronCount && start <= line->size(); ++j) {
            const std::size_t end = std::min(line->find(' ', start), line->size());
            const std::string_view word = line->substr(start, end - start);
            // Hebb's weights lie from -1 to 1; the other rules' may lie beyond.
            const auto w = ReadFloat(word);
            if (!w || (lab.Rule == LearningRule::Hebb && (*w < -1.0f || *w > 1.0f))) {
                in.FailHere("weight (" + std::to_string(i) + ", " + std::to_string(j) +
                            (lab.Rule == LearningRule::Hebb ? ") must be a number from -1 to 1"
                                                            : ") must be a number") +
                            ", not " + Quoted(word));
                break;
            }
            net.Weights[i][j] = *w;
            start = end + 1;
        }
        if (!in.Failed() && (j != NeuronCount || start <= line->size())) {
            in.FailHere("row " + std::to_string(i) +
                        " of the weights must hold 156 numbers separated by single blanks");
        }
    }

    if (const auto words = in.Next("state", NeuronCount)) {
        for (int k = 0; k < NeuronCount; ++k) {
            const auto s = ReadWhole((*words)[static_cast<std::size_t>(k)], -1, 1);
            if (!s) {
                in.FailHere("the state of neuron " + std::to_string(k) +
                            " must be -1, 0 or 1, not " +
                            Quoted((*words)[static_cast<std::size_t>(k)]));
                break;
            }
            net.State[k] = static_cast<std::int16_t>(*s);
        }
    }
    if (const auto words = in.Next("potential", NeuronCount)) {
        for (int k = 0; k < NeuronCount; ++k) {
            const auto u = ReadFloat((*words)[static_cast<std::size_t>(k)]);
            if (!u || *u < -1.0f || *u > 1.0f) {
                in.FailHere("the potential of neuron " + std::to_string(k) +
                            " must be a number from -1 to 1, not " +
                            Quoted((*words)[static_cast<std::size_t>(k)]));
                break;
            }
            net.Potential[k] = *u;
        }
    }
    if (const auto words = in.Next("cells", 1)) {
        if (!ReadCells((*words)[0], memory->Grid)) {
            in.FailHere("the cells must be 156 digits 0 or 1, not " + Quoted((*words)[0]));
        }
    }

    SettingsDialog& settings = memory->Settings;
    if (const auto words = in.Next("mode", 1)) {
        if (const auto mode = ReadChoice((*words)[0], "discrete", UpdateMode::Discrete,
                                         "continuous", UpdateMode::Continuous)) {
            settings.Mode = *mode;
        } else {
            in.FailHere("the mode must be discrete or continuous, not " + Quoted((*words)[0]));
        }
    }
    if (const auto words = in.Next("timing", 1)) {
        if (const auto timing = ReadChoice((*words)[0], "sequential", UpdateTiming::Sequential,
                                           "parallel", UpdateTiming::Parallel)) {
            settings.Timing = *timing;
        } else {
            in.FailHere("the timing must be sequential or parallel, not " + Quoted((*words)[0]));
        }
    }
    if (const auto words = in.Next("timestep-bar", 1)) {
        if (const auto bar = ReadWhole((*words)[0], TimeStepBarMax, TimeStepBarMin)) {
            settings.TimeStepBar = static_cast<int>(*bar);
        } else {
            in.FailHere("the time-step scroll bar stands from 1 to 10, not " + Quoted((*words)[0]));
        }
    }
    if (const auto words = in.Next("timestep", 1)) {
        const auto step = ReadFloat((*words)[0]);
        // The time steps the dialog can leave: 1 in discrete mode; in continuous mode 0.1 as
        // the mode is chosen, or the tenth the scroll bar stands at.
        const bool continuous = settings.Mode == UpdateMode::Continuous;
        const bool possible =
            step && (continuous ? (*step == 0.1f || *step == TimeStepOfBar(settings.TimeStepBar))
                                : *step == 1.0f);
        if (!possible) {
            in.FailHere("the time step " + Quoted((*words)[0]) + " is not one the settings " +
                        "dialog leaves in " + ModeWord(settings.Mode) + " mode with its " +
                        "scroll bar at " + std::to_string(settings.TimeStepBar));
        } else {
            net.TimeStep = *step;
            settings.TimeStepEnabled = continuous;
            settings.TimeStepText = continuous ? DisplayText(*step) : DisplayText(1);
        }
    }
    if (const auto words = in.Next("time", 1)) {
        const auto time = ReadFloat((*words)[0]);
        if (!time || *time < 0.0f) {
            in.FailHere("the time must be a number of at least 0, not " + Quoted((*words)[0]));
        } else {
            memory->ElapsedTime = *time;
        }
    }
    if (const auto words = in.Next("noise", 1)) {
        if (const auto noise = ReadWhole((*words)[0], 0, 99)) {
            memory->NoiseLevel = static_cast<std::uint8_t>(*noise);
        } else {
            in.FailHere("the noise level must be from 0 to 99, not " + Quoted((*words)[0]));
        }
    }
    if (const auto words = in.Next("updates", 1)) {
        if (const auto updates = ReadWhole((*words)[0], 0, INT64_MAX)) {
            memory->Updates = static_cast<std::uint64_t>(*updates);
        } else {
            in.FailHere("the count of Updates must be a whole number, not " + Quoted((*words)[0]));
        }
    }
    if (const auto words = in.Next("changed", 1)) {
        const auto changed = ReadWhole((*words)[0], -1, NeuronCount);
        if (!changed || (*changed < 0) != (memory->Updates == 0)) {
            in.FailHere("the cells the last Update changed must be from 0 to 156 after an " +
                        std::string("Update and -1 before the first, not ") + Quoted((*words)[0]));
        } else {
            memory->ChangedCells = static_cast<int>(*changed);
        }
    }
    if (const auto words = in.Next("random", 1)) {
        if (const auto draws = ReadWhole((*words)[0], 0, MostRandomDraws)) {
            memory->RandomDraws = static_cast<std::uint64_t>(*draws);
        } else {
            in.FailHere("the random source's draws must be from 0 to " +
                        std::to_string(MostRandomDraws) + ", not " + Quoted((*words)[0]));
        }
    }
    memory->StoredLetters.assign(memory->Stored.size(), '\0');
    if (format >= 3) {
        ReadLetters(in, *memory);
    }
    if (lab.Dense && lab.Dense->Function == DenseFunction::Modern) {
        ReadContinuous(in, *memory);
    }
    in.Next("end", 0);
    if (!in.Failed() && !in.AtEnd()) {
        in.Fail(in.LineNumber() + 1, "nothing may follow the \"end\" line");
    }
    if (in.Failed()) {
        return in.Problem();
    }

    // The weights must be those the stored patterns give under the rule.
    auto expected = std::make_unique<Network>();
    auto made = WeightsOfRule(*expected, lab.Rule, lab.Perceptron, memory->Stored);
    if (const auto* problem = std::get_if<std::string>(&made)) {
        return fileName + ": " + *problem + ", so the projection rule cannot have stored it";
    }
    lab.Learned = std::get<RuleWeights>(made).Perceptron;
    for (int i = 0; i < NeuronCount; ++i) {
        for (int j = 0; j < NeuronCount; ++j) {
            if (std::memcmp(&expected->Weights[i][j], &net.Weights[i][j], sizeof(float)) != 0) {
                return fileName + ": line " + std::to_string(weightsLine + 1 + i) + ": weight (" +
                       std::to_string(i) + ", " + std::to_string(j) + ") is " +
                       ShortestText(net.Weights[i][j]) + ", but the " +
                       std::to_string(memory->Stored.size()) + " stored patterns give " +
                       ShortestText(expected->Weights[i][j]) + " by " + RulePhrase(lab.Rule) +
                       ": the file has been changed by hand, and nothing was loaded";
            }
        }
    }
    return memory;
}

std::string LabOnlyMessage(const std::string& fileName, const LabChoices& lab) {
    const std::string stored =
        lab.Dense ? std::string("the dense memory ") + DenseFunctionName(lab.Dense->Function)
                  : "stored by " + RulePhrase(lab.Rule);
    return fileName + ": holds a memory of mnemora-lab (" + stored + ", the field " +
           FieldRuleName(lab.Field) +
           "); the window stores by Hebb and rounds the field, and loaded nothing";
}

void LoadMemory(Session& session, const Memory& memory) {
    session.Net = memory.Net;
    MainWindow& main = session.Main;
    main.Grid = memory.Grid;
    main.ElapsedTime = memory.ElapsedTime;
    main.TimeText = DisplayText(memory.ElapsedTime);
    main.CountText =
        memory.Net.PatternCount == 0 ? std::string() : DisplayText(memory.Net.PatternCount);
    main.NoiseLevel = memory.NoiseLevel;
    main.NoiseEntryOk = 1;
    main.Stored = memory.Stored;
    main.StoredLetters = memory.StoredLetters;
    main.AppliedLetter = memory.AppliedLetter;
    main.AppliedCells = memory.AppliedCells;
    ++main.Starts;
    main.Updates = memory.Updates;
    main.ChangedCells = memory.ChangedCells;
    session.Settings = memory.Settings;
    RestoreRandomSource(session.Random, memory.RandomDraws);
    if (session.Lab != nullptr) {
        *session.Lab = memory.Lab;
        if (!memory.Continuous.empty()) {
            // The modern memory goes on from the continuous state it had.
            if (std::optional<DenseRun> run = DenseRunNow(session)) {
                SetDenseContinuous(run->Memory, run->Recall, memory.Continuous);
                session.Lab->Run = std::make_shared<DenseRun>(std::move(*run));
            }
        }
    }
}

Message SaveMemory(const Session& session, const std::filesystem::path& path) {
    const std::string name = PatternFileName(path);
    const std::string text = MemoryText(session);
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    std::string temporary = (folder / ("." + path.filename().string() + ".saving-XXXXXX")).string();
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        return "cannot save the memory to " + name + ": " + std::strerror(errno);
    }
    auto fail = [&](const char* what) -> Message {
        const int error = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        return std::string("cannot save the memory to ") + name + ": " + what + ": " +
               std::strerror(error);
    };
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return fail("writing failed");
        }
        written += static_cast<std::size_t>(n);
    }
    if (::fchmod(fd, 0644) != 0) {
        return fail("setting its permissions failed");
    }
    if (::fsync(fd) != 0) {
        return fail("flushing it to the disk failed");
    }
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return "cannot save the memory to " + name + ": " + std::strerror(error);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return "cannot save the memory to " + name + ": " + std::strerror(error);
    }
    return std::nullopt;
}

Message OpenMemory(Session& session, const std::filesystem::path& path) {
    const std::string name = PatternFileName(path);
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error) {
        return "cannot open " + name + ": " + error.message();
    }
    if (!std::filesystem::is_regular_file(status)) {
        return "cannot open " + name + ": it is not a file";
    }
    const auto size = std::filesystem::file_size(path, error);
    if (!error && size > LargestMemoryFile) {
        return name + ": is not a Mnemora memory (" + std::to_string(size) +
               " bytes, far more than a memory holds)";
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return "cannot open " + name + ": " + std::strerror(errno);
    }
    std::string text;
    text.resize(LargestMemoryFile + 1);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.bad()) {
        return "cannot read " + name;
    }
    text.resize(static_cast<std::size_t>(in.gcount()));
    return OpenMemoryText(session, text, name);
}

Message OpenMemoryText(Session& session, std::string_view text, const std::string& fileName) {
    if (text.size() > LargestMemoryFile) {
        return fileName + ": is not a Mnemora memory (far more than a memory holds)";
    }
    auto parsed = ParseMemory(text, fileName);
    if (const auto* problem = std::get_if<std::string>(&parsed)) {
        return *problem;
    }
    const Memory& memory = *std::get<std::unique_ptr<Memory>>(parsed);
    if (session.Lab == nullptr && !memory.Lab.AreTheWindows()) {
        return LabOnlyMessage(fileName, memory.Lab);
    }
    LoadMemory(session, memory);
    return std::nullopt;
}

}  // namespace mnemora::session
