/*
 * Puts a session's records back to their start values and words what a clean start would discard.
 * Both starts replace the random source, dialog and window records with fresh ones and only then
 * run LoadMainWindow on the network and the new window. CleanStartLoss merely reads the window, so
 * it has to be asked before StartClean wipes what it reports.
 */
#include "session/session.h"

#include "session/pattern_names.h"

namespace mnemora::session {

void StartSession(SessionRecords& records, const std::filesystem::path& patternFile) {
    records.Random = RandomSource{};
    records.Settings = SettingsDialog{};
    records.Main = MainWindow{};
    records.PatternFile = patternFile;
    records.Lab = LabChoices{};
    records.Sized = SizedRecords{};
    LoadMainWindow(records.Net, records.Main);
}

void StartClean(Session& session) {
    // Read before the window is replaced, because the fresh MainWindow would lose the count.
    const std::uint64_t starts = session.Main.Starts;
    session.Random = RandomSource{};
    session.Settings = SettingsDialog{};
    session.Main = MainWindow{};
    session.Main.Starts = starts + 1;
    if (session.Lab != nullptr) {
        *session.Lab = LabChoices{};
    }
    if (session.Sized != nullptr) {
        *session.Sized = SizedRecords{};
    }
    LoadMainWindow(session.Net, session.Main);
}

// With 7 stored patterns and 1 red cell the text is "7 stored patterns and 1 red cell on the
// grid".
std::optional<std::string> CleanStartLoss(const MainWindow& window) {
    constexpr std::size_t MostNamesShown = 6;
    std::string loss;
    const std::size_t stored = window.Stored.size();
    if (stored > 0) {
        loss = std::to_string(stored) + (stored == 1 ? " stored pattern" : " stored patterns");
        if (stored <= MostNamesShown) {
            const std::vector<std::string> names = PatternNames(window);
            loss += " (";
            for (std::size_t k = 0; k < names.size(); ++k) {
                loss += (k > 0 ? ", " : "") + names[k];
            }
            loss += ")";
        }
    }
    int red = 0;
    for (int k = 0; k < NeuronCount; ++k) {
        red += window.Grid.CellColour(k) != OffColour;
    }
    if (red > 0) {
        loss += (loss.empty() ? "" : " and ") + std::to_string(red) +
                (red == 1 ? " red cell on the grid" : " red cells on the grid");
    }
    if (loss.empty()) {
        return std::nullopt;
    }
    return loss;
}

}  // namespace mnemora::session
