#include "session/memory_choice.h"

#include <cmath>

#include "engine/energy.h"
#include "session/dense_choice.h"
#include "session/lab_choices.h"
#include "session/session.h"

namespace mnemora::session {

std::string UpdateProblem(const Session& session) {
    return HasDenseMemory(session) ? DenseUpdateProblem(session) : std::string();
}

Message PressUpdateWith(Session& session) {
    if (!HasDenseMemory(session)) {
        PressUpdate(session.Net, session.Main, session.Settings, FieldSettingOf(session));
        return std::nullopt;
    }
    if (std::string problem = DenseUpdateProblem(session); !problem.empty()) {
        return problem;
    }
    PressDenseUpdate(session);
    return std::nullopt;
}

void PressResetWith(Session& session) {
    PressReset(session.Net, session.Main);
    if (session.Lab != nullptr) {
        session.Lab->Learned = {};  // the rule's weights of no pattern
    }
    ForgetDenseRun(session);
}

Rest RestWith(const Session& session) {
    if (!HasDenseMemory(session)) {
        return RestOf(session.Net, session.Settings, FieldSettingOf(session));
    }
    if (!DenseUpdateProblem(session).empty()) {
        return Rest::Moving;
    }
    return DenseRestOf(session);
}

bool EnergyIsLogarithmic(const Session& session) {
    return HasDenseMemory(session) && DenseEnergyIsLogarithmic(*session.Lab->Dense);
}

double MemoryEnergy(const Session& session) {
    if (!HasDenseMemory(session)) {
        return Energy(session.Net);
    }
    const std::optional<DenseRun> run = DenseRunNow(session);
    return run ? DenseEnergy(run->Memory, run->Recall) : -INFINITY;
}

std::vector<double> SharesOf(const Session& session) {
    const std::optional<DenseRun> run = DenseRunNow(session);
    return run ? DenseShares(run->Memory, run->Recall) : std::vector<double>{};
}

MemoryChoice ChoiceOf(const LabChoices& lab) {
    MemoryChoice choice;
    choice.Rule = lab.Rule;
    choice.Perceptron = lab.Perceptron;
    choice.Field = lab.Field;
    choice.Dense = lab.Dense;
    return choice;
}

std::string ChooseClassicalRule(Session& session, LearningRule rule,
                                const std::function<std::string()>& choose) {
    if (session.Lab == nullptr) {
        return choose();
    }
    const std::optional<DenseSettings> dense = session.Lab->Dense;
    session.Lab->Dense.reset();
    session.Lab->Run.reset();
    const LearningRule before = session.Lab->Rule;
    std::string problem = choose();
    if (dense && (!problem.empty() || (session.Lab->Rule != rule && session.Lab->Rule == before))) {
        session.Lab->Dense = dense;
    }
    return problem;
}

MemoryChoiceOutcome ChooseMemory(Session& session, const MemoryChoice& wanted) {
    MemoryChoiceOutcome outcome;
    if (wanted.Dense) {
        outcome.Said = ChooseDenseRule(session, *wanted.Dense);
        return outcome;
    }
    RuleChoice choice;
    const std::string impossible = ChooseClassicalRule(session, wanted.Rule, [&] {
        choice = ChooseRule(session, wanted.Rule, wanted.Perceptron);
        return choice.Impossible;
    });
    outcome.Said = !impossible.empty() ? impossible : choice.Said.value_or(std::string());
    if (impossible.empty()) {
        if (std::string field = ChooseField(session, wanted.Field); !field.empty()) {
            outcome.Said = field;
        }
    }
    return outcome;
}

}  // namespace mnemora::session
