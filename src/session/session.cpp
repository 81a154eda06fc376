#include "session/session.h"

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

}  // namespace mnemora::session
