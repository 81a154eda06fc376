/*
 * Turns a rule's words into dense memory settings, keeps them in the session's lab choices, and
 * runs Updates, rest tests and energy readings through a memory built from the stored patterns. A
 * session has either the window's fixed network or a sized one, and small helpers hide which. The
 * first Update builds a run that later Updates share; since the network's state can change in
 * between, that state is copied into the run before each step and the result copied back. The run
 * holds its own memory, so it must be dropped whenever the stored patterns or settings change.
 * Rest and energy work on copies.
 */
#include "session/dense_choice.h"

#include <algorithm>
#include <cmath>

#include "engine/storage.h"
#include "session/lab_choices.h"
#include "session/number_text.h"
#include "session/session.h"
#include "session/sized_script.h"

namespace mnemora::session {

namespace {

std::string Quoted(const std::string& text) {
    return QuotedText(text);
}

std::string SharpnessText() {
    return "a number above 0 and at most " + ShortestText(MaxDenseSharpness);
}

// The stored patterns and the state of the session's network, at its size.
std::vector<std::int16_t> StoredStates(const Session& session, int& neurons) {
    std::vector<std::int16_t> flat;
    // The patterns lie end to end, so value i of pattern p is at p * neurons + i: with 156 neurons
    // the second pattern starts at index 156. The count is set even when nothing is stored and the
    // list stays empty.
    if (IsSized(session)) {
        neurons = session.Sized->Net.N;
        for (const auto& p : session.Sized->Stored) {
            flat.insert(flat.end(), p.begin(), p.end());
        }
    } else {
        neurons = NeuronCount;
        for (const Pattern& p : session.Main.Stored) {
            flat.insert(flat.end(), p.begin(), p.end());
        }
    }
    return flat;
}

// Returns a copy in one common type for both networks, so callers can still compare with it after
// the session's state has moved on.
std::vector<std::int16_t> StateOf(const Session& session) {
    if (IsSized(session)) {
        return session.Sized->Net.State;
    }
    return {session.Net.State.begin(), session.Net.State.end()};
}

int StoredCount(const Session& session) {
    return static_cast<int>(IsSized(session) ? session.Sized->Stored.size()
                                             : session.Main.Stored.size());
}

// The session's dense memory and a recall at its present state, made afresh.
DenseOutcome MemoryOf(const Session& session, const DenseSettings& settings) {
    // The outcome holds no memory when the settings cannot take these patterns, so a caller must
    // either have ruled that out or test for it.
    int neurons = 0;
    const std::vector<std::int16_t> flat = StoredStates(session, neurons);
    return MakeDenseMemory(settings, {flat, neurons});
}

// The run the Updates go on with: the one kept, brought to the present state, or a new one.
DenseRun& RunOf(Session& session) {
    LabChoices& lab = *session.Lab;
    const std::vector<std::int16_t> state = StateOf(session);
    if (lab.Run == nullptr) {
        DenseOutcome made = MemoryOf(session, *lab.Dense);
        auto run = std::make_shared<DenseRun>();
        run->Memory = std::move(*made.Memory);  // DenseUpdateProblem has found it possible
        run->Recall = StartDenseRecall(run->Memory, state);
        lab.Run = std::move(run);
    } else {
        // A kept run still holds the state its last step left, while the network may have been
        // changed since. Without this the Update would go on from the old state.
        SetDenseState(lab.Run->Memory, lab.Run->Recall, state);
    }
    return *lab.Run;
}

// Only the recall advances; the memory is read. Any timing other than Parallel takes the in-place
// sweep.
void Step(const DenseMemory& memory, DenseRecall& recall, UpdateTiming timing) {
    if (timing == UpdateTiming::Parallel) {
        UpdateDenseTwoPhase(memory, recall);
    } else {
        UpdateDenseInPlace(memory, recall);
    }
}

}  // namespace

std::string DenseRuleUsage() {
    return "dense-poly [N (" + std::to_string(DefaultDenseDegree) + ")], dense-rpoly [N (" +
           std::to_string(DefaultDenseDegree) + ")], dense-exp [B (" +
           ShortestText(DefaultDenseSharpness) + ")], modern [B (" +
           ShortestText(DefaultDenseSharpness) + ")] [one-step]";
}

bool IsDenseRuleName(const std::string& name) {
    return DenseFunctionNamed(name).has_value();
}

std::variant<DenseSettings, std::string> ReadDenseRule(const std::string& name,
                                                       const std::vector<std::string>& parameters) {
    const auto function = DenseFunctionNamed(name);
    if (!function) {
        return "unknown dense rule " + Quoted(name) +
               " (known: dense-poly, dense-rpoly, dense-exp, modern)";
    }
    DenseSettings settings;
    settings.Function = *function;
    settings.Degree = DefaultDenseDegree;
    settings.Sharpness = DefaultDenseSharpness;
    const bool polynomial =
        *function == DenseFunction::Polynomial || *function == DenseFunction::RectifiedPolynomial;
    const bool modern = *function == DenseFunction::Modern;
    // The largest number of parameters is also the index of the first one too many: "dense-poly 3
    // 4" has most = 1 and the message names "4".
    const std::size_t most = modern ? 2 : 1;
    if (parameters.size() > most) {
        return name + " takes " +
               (polynomial ? "one degree N"
                : modern   ? "B and one-step"
                           : "one B") +
               ", but got also " + Quoted(parameters[most]);
    }
    std::size_t next = 0;
    // The flag counts only as the last word. "modern 2 one-step" sets it and leaves one number to
    // read, and "modern one-step" leaves none, so B keeps its default. "modern one-step 2" falls
    // to the branch below, which names "2".
    if (modern && !parameters.empty() && parameters.back() == "one-step") {
        settings.OneStep = true;
    } else if (modern && parameters.size() == 2) {
        return "modern takes B and then one-step, not " + Quoted(parameters[1]);
    }
    const std::size_t numbers = parameters.size() - (settings.OneStep ? 1 : 0);
    for (; next < numbers; ++next) {
        const std::string& value = parameters[next];
        if (polynomial) {
            const auto degree = WholeNumber(value, MinDenseDegree, MaxDenseDegree);
            if (!degree) {
                return name + " needs a degree N, a whole number from " +
                       std::to_string(MinDenseDegree) + " to " + std::to_string(MaxDenseDegree) +
                       ", not " + Quoted(value);
            }
            settings.Degree = static_cast<int>(*degree);
        } else {
            const auto sharpness = DecimalNumber(value, 0.0, MaxDenseSharpness);
            // Zero is the lower end of the range handed to the reader, but B must lie strictly
            // above it, hence the second test.
            if (!sharpness || *sharpness <= 0.0) {
                return name + " needs B, " + SharpnessText() + (modern ? ", or one-step" : "") +
                       ", not " + Quoted(value);
            }
            settings.Sharpness = *sharpness;
        }
    }
    return settings;
}

// Writes just the parameters the function uses, so a sharpness set beside a polynomial is not
// carried over. For the modern rule B is written even at its default and comes before one-step,
// the order ReadDenseRule demands.
std::vector<std::string> DenseRuleWords(const DenseSettings& settings) {
    std::vector<std::string> words = {DenseFunctionName(settings.Function)};
    switch (settings.Function) {
        case DenseFunction::Polynomial:
        case DenseFunction::RectifiedPolynomial:
            words.push_back(std::to_string(settings.Degree));
            break;
        case DenseFunction::Exponential:
            words.push_back(ShortestText(settings.Sharpness));
            break;
        case DenseFunction::Modern:
            words.push_back(ShortestText(settings.Sharpness));
            if (settings.OneStep) {
                words.push_back("one-step");
            }
            break;
    }
    return words;
}

bool HasDenseMemory(const Session& session) {
    return session.Lab != nullptr && session.Lab->Dense.has_value();
}

void ForgetDenseRun(Session& session) {
    // The chosen settings stay, so the session still has its dense memory; only the built run
    // goes. Without lab choices there is nothing to drop.
    if (session.Lab != nullptr) {
        session.Lab->Run.reset();
    }
}

std::string ChooseDenseRule(Session& session, const DenseSettings& settings) {
    const std::string name = DenseFunctionName(settings.Function);
    if (session.Lab == nullptr) {
        return "rule " + name + " is mnemora-lab's: the window stores by Hebb";
    }
    int neurons = 0;
    // Called for the neuron count alone; the patterns it returns are not used.
    StoredStates(session, neurons);
    // The refusal is asked for before anything is written, so a refused choice leaves the earlier
    // rule, weights and run in force.
    if (std::string refusal = DenseRefusal(settings, neurons, StoredCount(session));
        !refusal.empty()) {
        return "rule " + name + " cannot hold the " + std::to_string(StoredCount(session)) +
               " stored patterns: " + refusal;
    }
    LabChoices& lab = *session.Lab;
    // The weights by Hebb's rule, as the learn command goes on storing them.
    if (IsSized(session)) {
        SizedNetwork& net = session.Sized->Net;
        // The patterns are folded into a fresh network in the order stored, and only its weights
        // are taken over, so the present state and the other settings of the session's network
        // survive.
        SizedNetwork made(net.N);
        for (const auto& p : session.Sized->Stored) {
            StoreHebb(made, p);
        }
        net.Weights = made.Weights;
    } else {
        WeightsOfRule(session.Net, LearningRule::Hebb, {}, session.Main.Stored);
    }
    lab.Rule = LearningRule::Hebb;
    // Results and settings of an earlier perceptron rule go back to their defaults, since they no
    // longer describe the weights.
    lab.Perceptron = {};
    lab.Learned = {};
    lab.Dense = settings;
    // A kept run was built with the earlier settings and would otherwise go on serving Updates.
    lab.Run.reset();
    return {};
}

std::string DenseUpdateProblem(const Session& session) {
    // The mode is tested first, before the dense settings are read. Those are read without a test,
    // so the session must have a dense memory by then.
    if (session.Settings.Mode == UpdateMode::Continuous) {
        return "the dense memories recall in the discrete dynamics (choose \"mode discrete\"; "
               "the modern memory's continuous state is its own)";
    }
    int neurons = 0;
    StoredStates(session, neurons);
    if (std::string refusal = DenseRefusal(*session.Lab->Dense, neurons, StoredCount(session));
        !refusal.empty()) {
        return std::string(DenseFunctionName(session.Lab->Dense->Function)) + " cannot hold the " +
               std::to_string(StoredCount(session)) + " stored patterns: " + refusal;
    }
    return {};
}

void PressDenseUpdate(Session& session) {
    DenseRun& run = RunOf(session);
    const UpdateTiming timing = session.Settings.Timing;
    if (IsSized(session)) {
        SizedRecords& sized = *session.Sized;
        Step(run.Memory, run.Recall, timing);
        std::copy(run.Recall.State.begin(), run.Recall.State.end(), sized.Net.State.begin());
        std::copy(run.Recall.State.begin(), run.Recall.State.end(), sized.Cells.begin());
        // The time step is the one kept in the window's network, copied over before the elapsed
        // time grows by it.
        sized.Net.TimeStep = session.Net.TimeStep;
        sized.ElapsedTime = sized.ElapsedTime + sized.Net.TimeStep;
        sized.TimeText = DisplayText(sized.ElapsedTime);
        return;
    }
    MainWindow& main = session.Main;
    // Copied before the step overwrites the state, for the count of changed cells below.
    const Pattern before = session.Net.State;
    UpdateDenseStep(session.Net, main.Grid, main.ElapsedTime, timing, run.Memory, run.Recall);
    main.TimeText = DisplayText(main.ElapsedTime);
    ++main.Updates;
    main.ChangedCells = 0;
    for (int k = 0; k < NeuronCount; ++k) {
        // Each comparison adds 1 or 0, so three flipped neurons give 3.
        main.ChangedCells += before[static_cast<std::size_t>(k)] != session.Net.State[k];
    }
}

Rest DenseRestOf(const Session& session) {
    const std::vector<std::int16_t> start = StateOf(session);
    DenseMemory memory;
    DenseRecall recall;
    if (session.Lab->Run != nullptr) {
        // Copying both the memory and the recall keeps the trial steps from advancing the run the
        // next Update uses.
        memory = session.Lab->Run->Memory;
        recall = session.Lab->Run->Recall;
        SetDenseState(memory, recall, start);
    } else {
        memory = std::move(*MemoryOf(session, *session.Lab->Dense).Memory);
        recall = StartDenseRecall(memory, start);
    }
    Step(memory, recall, session.Settings.Timing);
    // Must be tested before the second step, because a fixed point also equals its start after two
    // steps and would pass for a 2-cycle.
    if (recall.State == start) {
        return Rest::FixedPoint;
    }
    Step(memory, recall, session.Settings.Timing);
    // A state going A, B, A is a 2-cycle; A, B, C is moving, and so is any longer cycle.
    return recall.State == start ? Rest::TwoCycle : Rest::Moving;
}

std::optional<DenseRun> DenseRunNow(const Session& session) {
    if (!HasDenseMemory(session)) {
        return std::nullopt;
    }
    const std::vector<std::int16_t> state = StateOf(session);
    DenseRun run;
    if (session.Lab->Run != nullptr) {
        // The run is copied before its state is set, so the shared one stays as the last Update
        // left it.
        run = *session.Lab->Run;
        SetDenseState(run.Memory, run.Recall, state);
    } else if (DenseOutcome made = MemoryOf(session, *session.Lab->Dense); made.Memory) {
        run.Memory = std::move(*made.Memory);
        run.Recall = StartDenseRecall(run.Memory, state);
    } else {
        return std::nullopt;
    }
    return run;
}

DenseEnergyText DenseEnergyOf(const Session& session) {
    const DenseSettings& settings = *session.Lab->Dense;
    const bool logarithmic = DenseEnergyIsLogarithmic(settings);
    // Stays in place when no run can be made, and the value then reads as null.
    double energy = -INFINITY;
    if (const std::optional<DenseRun> run = DenseRunNow(session)) {
        energy = DenseEnergy(run->Memory, run->Recall);
    }
    // ln(-E) of no pattern is -infinity, which JSON has no number for.
    const std::string value = std::isfinite(energy) ? ShortestText(energy) : "null";
    DenseEnergyText text;
    text.Json = "{\"print\": \"energy\", \"value\": " + value +
                ", \"scale\": " + JsonString(logarithmic ? "ln(-E)" : "E") + "}";
    // The prose follows the same finiteness test as the JSON value, so the two agree on whether
    // there is a number.
    const std::string spoken = std::isfinite(energy) ? value : "none (no pattern stored)";
    text.Prose =
        logarithmic ? "ln(-E), the log of minus the energy: " + spoken : "Energy: " + spoken;
    return text;
}

}  // namespace mnemora::session
