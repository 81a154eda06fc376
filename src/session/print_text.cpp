#include "session/print_text.h"

#include <algorithm>
#include <array>

#include "engine/energy.h"
#include "engine/update_step.h"
#include "session/dense_choice.h"
#include "session/lab_choices.h"
#include "session/number_text.h"
#include "session/overlaps.h"
#include "session/pattern_names.h"
#include "session/readouts.h"
#include "session/rest.h"

namespace mnemora::session {
namespace {

constexpr std::array<const char*, 11> PrintNames = {
    "grid",     "state",  "potential", "weights",  "count", "time",
    "timestep", "energy", "rest",      "overlaps", "rule",
};

template <typename Array, typename Format>
std::string JsonArray(const Array& values, Format format) {
    std::string text = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) {
            text += ',';
        }
        text += format(values[i]);
    }
    text += ']';
    return text;
}

// A print of kind `what` whose JSON value is `value`.
PrintText Made(PrintWhat what, const std::string& value) {
    PrintText print;
    print.What = what;
    print.Json =
        std::string("{\"print\": ") + JsonString(PrintName(what)) + ", \"value\": " + value + "}";
    return print;
}

// A grid-sized picture of `values`.
template <typename Values>
PrintPicture GridPicture(const Values& values, PictureScale scale) {
    PrintPicture picture;
    picture.Rows = GridRows;
    picture.Columns = GridColumns;
    picture.Scale = scale;
    picture.Values.assign(values.begin(), values.end());
    return picture;
}

// "1 cell" or "47 cells", with the word given.
std::string Counted(int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A value to three decimals, set for prose.
std::string Readable3(double value) {
    return ReadableNumber(FixedNumber(value, 3));
}

// Each kind, with or without its prose and picture.

PrintText Grid(const Session& session, bool prose) {
    std::array<int, NeuronCount> on{};
    for (int k = 0; k < NeuronCount; ++k) {
        on[static_cast<std::size_t>(k)] = session.Main.Grid.CellColour(k) == OnColour;
    }
    PrintText print = Made(PrintWhat::Grid, JsonArray(on, [](int v) { return std::to_string(v); }));
    if (prose) {
        const int red = static_cast<int>(std::count(on.begin(), on.end(), 1));
        const char letter = LetterOnGrid(session.Main);
        print.Prose = std::string("Grid: ") +
                      (letter != 0 ? std::string("the letter ") + letter + ", " : "") +
                      std::to_string(red) + " of " + std::to_string(NeuronCount) + " cells red";
        std::array<float, NeuronCount> values{};
        for (std::size_t k = 0; k < values.size(); ++k) {
            values[k] = on[k] != 0 ? 1.0f : -1.0f;
        }
        print.Picture = GridPicture(values, PictureScale::Cells);
    }
    return print;
}

PrintText State(const Session& session, bool prose) {
    const auto& state = session.Net.State;
    PrintText print =
        Made(PrintWhat::State, JsonArray(state, [](std::int16_t v) { return std::to_string(v); }));
    if (prose) {
        const int up = static_cast<int>(std::count(state.begin(), state.end(), 1));
        const int down = static_cast<int>(std::count(state.begin(), state.end(), -1));
        const int zero = NeuronCount - up - down;
        std::string groups;
        for (const auto& [n, value] :
             {std::pair<int, const char*>{up, "+1"}, {down, "\u22121"}, {zero, "0"}}) {
            if (n == 0) {
                continue;
            }
            groups += groups.empty() ? Counted(n, "neuron", "neurons") : ", " + std::to_string(n);
            groups += std::string(" at ") + value;
        }
        print.Prose = "State: " + groups;
        print.Picture = GridPicture(state, PictureScale::Cells);
    }
    return print;
}

PrintText Potential(const Session& session, bool prose) {
    const auto& potential = session.Net.Potential;
    PrintText print =
        Made(PrintWhat::Potential, JsonArray(potential, [](float v) { return ShortestText(v); }));
    if (prose) {
        const auto [low, high] = std::minmax_element(potential.begin(), potential.end());
        const int above = static_cast<int>(
            std::count_if(potential.begin(), potential.end(), [](float u) { return u > 0.0f; }));
        const int below = static_cast<int>(
            std::count_if(potential.begin(), potential.end(), [](float u) { return u < 0.0f; }));
        const int zero = NeuronCount - above - below;
        if (*low == *high) {
            print.Prose = "Potential: " + Readable3(*low) + " at every neuron";
        } else {
            print.Prose = "Potential: from " + Readable3(*low) + " to " + Readable3(*high) + "; " +
                          Counted(above, "neuron", "neurons") + " above 0, " +
                          std::to_string(below) + " below" +
                          (zero > 0 ? ", " + std::to_string(zero) + " at 0" : "");
        }
        print.Picture = GridPicture(potential, PictureScale::Signed);
    }
    return print;
}

PrintText Weights(const Session& session, bool prose) {
    const auto& weights = session.Net.Weights;
    PrintText print = Made(PrintWhat::Weights, JsonArray(weights, [](const auto& row) {
                               return JsonArray(row, [](float v) { return ShortestText(v); });
                           }));
    if (prose) {
        PrintPicture picture;
        picture.Rows = NeuronCount;
        picture.Columns = NeuronCount;
        picture.Scale = PictureScale::Signed;
        picture.Values.reserve(static_cast<std::size_t>(NeuronCount) * NeuronCount);
        for (const auto& row : weights) {
            picture.Values.insert(picture.Values.end(), row.begin(), row.end());
        }
        const auto [low, high] = std::minmax_element(picture.Values.begin(), picture.Values.end());
        print.Prose = *low == 0.0f && *high == 0.0f
                          ? std::string("Weights: all 0")
                          : "Weights: from " + Readable3(*low) + " to " + Readable3(*high) + " (" +
                                std::to_string(NeuronCount) + " \u00d7 " +
                                std::to_string(NeuronCount) + ")";
        print.Picture = std::move(picture);
    }
    return print;
}

PrintText Count(const Session& session, bool prose) {
    const std::string& count = session.Main.CountText;
    PrintText print = Made(PrintWhat::Count, JsonString(count));
    if (prose) {
        print.Prose = "Stored patterns: " + (count.empty() ? std::string("none") : count);
    }
    return print;
}

PrintText Time(const Session& session, bool prose) {
    PrintText print = Made(PrintWhat::Time, JsonString(session.Main.TimeText));
    if (prose) {
        print.Prose = "Time: " + ReadableNumber(session.Main.TimeText);
    }
    return print;
}

PrintText TimeStep(const Session& session, bool prose) {
    PrintText print = Made(PrintWhat::TimeStep, ShortestText(session.Net.TimeStep));
    if (prose) {
        print.Prose = "Time step: " + DisplayText(session.Net.TimeStep);
    }
    return print;
}

PrintText EnergyOf(const Session& session, bool prose) {
    if (HasDenseMemory(session)) {
        DenseEnergyText text = DenseEnergyOf(session);
        PrintText print;
        print.What = PrintWhat::Energy;
        print.Json = std::move(text.Json);
        if (prose) {
            print.Prose = std::move(text.Prose);
        }
        return print;
    }
    const double energy = Energy(session.Net);
    PrintText print = Made(PrintWhat::Energy, ShortestText(energy));
    if (prose) {
        print.Prose = "Energy: " + ReadableNumber(EnergyText(energy));
    }
    return print;
}

PrintText RestOfSession(const Session& session, bool prose) {
    const std::string rest = RestText(
        HasDenseMemory(session) ? DenseRestOf(session)
                                : RestOf(session.Net, session.Settings, FieldSettingOf(session)));
    PrintText print = Made(PrintWhat::Rest, JsonString(rest));
    if (prose) {
        print.Prose = "Where it stands: " + rest;
    }
    return print;
}

PrintText OverlapsOf(const Session& session, bool prose) {
    const std::vector<Overlap> overlaps = Overlaps(session.Net, session.Main.Stored);
    PrintText print = Made(PrintWhat::Overlaps, JsonArray(overlaps, [](const Overlap& o) {
                               return "[" + ShortestText(o.M) + "," + std::to_string(o.Distance) +
                                      "," + std::to_string(o.InverseDistance) + "]";
                           }));
    if (prose) {
        if (overlaps.empty()) {
            print.Prose = "Overlap: no pattern is stored";
        } else {
            const std::vector<std::string> names = PatternNames(session.Main);
            const Overlap& first = overlaps.front();
            std::string text = "Overlap with " + names.front() +
                               ": m = " + ReadableNumber(OverlapNumber(first.M)) + " (" +
                               Counted(first.Distance, "cell differs", "cells differ") + ")";
            for (std::size_t k = 1; k < overlaps.size(); ++k) {
                text += " \u00b7 " + names[k] + " " + ReadableNumber(OverlapNumber(overlaps[k].M)) +
                        " (" + std::to_string(overlaps[k].Distance) + ")";
            }
            print.Prose = std::move(text);
        }
    }
    return print;
}

PrintText Rule(const Session& session, bool prose) {
    const LabChoices lab = session.Lab != nullptr ? *session.Lab : LabChoices{};
    if (lab.Dense) {
        // The dense rule's words, the parameters in their order.
        const std::vector<std::string> words = DenseRuleWords(*lab.Dense);
        std::string text = "{\"rule\": " + JsonString(words[0]) + ", \"parameters\": [";
        std::string spoken = "Storage rule: " + words[0];
        for (std::size_t k = 1; k < words.size(); ++k) {
            text += (k > 1 ? ", " : "") + JsonString(words[k]);
            spoken += " " + words[k];
        }
        PrintText print = Made(PrintWhat::Rule, text + "]}");
        if (prose) {
            print.Prose = spoken + " (a dense memory: the field does not apply)";
        }
        return print;
    }
    std::string text = "{\"rule\": " + JsonString(LearningRuleName(lab.Rule));
    if (lab.Rule == LearningRule::DiederichOpper) {
        text += ", \"margin\": " + ShortestText(lab.Perceptron.Margin) +
                ", \"sweep limit\": " + std::to_string(lab.Perceptron.SweepLimit) +
                ", \"sweeps\": " + std::to_string(lab.Learned.Sweeps) +
                ", \"converged\": " + (lab.Learned.Converged ? "true" : "false");
    }
    PrintText print =
        Made(PrintWhat::Rule, text + ", \"field\": " + JsonString(FieldRuleName(lab.Field)) + "}");
    if (prose) {
        std::string rule = std::string("Storage rule: ") + LearningRuleName(lab.Rule);
        if (lab.Rule == LearningRule::DiederichOpper) {
            rule += " (margin " + ReadableNumber(ShortestText(lab.Perceptron.Margin)) +
                    ", sweep limit " + ReadableNumber(std::to_string(lab.Perceptron.SweepLimit)) +
                    "; " + (lab.Learned.Converged ? "converged after " : "not converged after ") +
                    Counted(lab.Learned.Sweeps, "sweep", "sweeps") + ")";
        }
        print.Prose = rule + "; field: " + FieldRuleName(lab.Field);
    }
    return print;
}

PrintText Of(const Session& session, PrintWhat what, bool prose) {
    switch (what) {
        case PrintWhat::Grid:
            return Grid(session, prose);
        case PrintWhat::State:
            return State(session, prose);
        case PrintWhat::Potential:
            return Potential(session, prose);
        case PrintWhat::Weights:
            return Weights(session, prose);
        case PrintWhat::Count:
            return Count(session, prose);
        case PrintWhat::Time:
            return Time(session, prose);
        case PrintWhat::TimeStep:
            return TimeStep(session, prose);
        case PrintWhat::Energy:
            return EnergyOf(session, prose);
        case PrintWhat::Rest:
            return RestOfSession(session, prose);
        case PrintWhat::Overlaps:
            return OverlapsOf(session, prose);
        case PrintWhat::Rule:
            break;
    }
    return Rule(session, prose);
}

}  // namespace

const char* PrintName(PrintWhat what) {
    return PrintNames[static_cast<std::size_t>(what)];
}

PrintText GridPrint(const Session& session) {
    return Grid(session, true);
}
PrintText StatePrint(const Session& session) {
    return State(session, true);
}
PrintText PotentialPrint(const Session& session) {
    return Potential(session, true);
}
PrintText WeightsPrint(const Session& session) {
    return Weights(session, true);
}
PrintText CountPrint(const Session& session) {
    return Count(session, true);
}
PrintText TimePrint(const Session& session) {
    return Time(session, true);
}
PrintText TimeStepPrint(const Session& session) {
    return TimeStep(session, true);
}
PrintText EnergyPrint(const Session& session) {
    return EnergyOf(session, true);
}
PrintText RestPrint(const Session& session) {
    return RestOfSession(session, true);
}
PrintText OverlapsPrint(const Session& session) {
    return OverlapsOf(session, true);
}
PrintText RulePrint(const Session& session) {
    return Rule(session, true);
}

PrintText PrintOf(const Session& session, PrintWhat what) {
    return Of(session, what, true);
}

std::string PrintLine(const Session& session, PrintWhat what) {
    return Of(session, what, false).Json;
}

}  // namespace mnemora::session
