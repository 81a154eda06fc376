#include "session/lessons.h"

#include <algorithm>

#include "session/playback.h"
#include "session/script.h"

namespace mnemora::session {

namespace fs = std::filesystem;

std::string LessonHeadline(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        if (std::string comment = CommentOf(line); !comment.empty()) {
            return comment;
        }
    }
    return {};
}

std::vector<fs::path> LessonFolders(const fs::path& programFolder, const fs::path& sourceFolder) {
    std::vector<fs::path> folders = {
        (programFolder / ".." / "share" / "mnemora" / "lessons").lexically_normal(),
        programFolder / "lessons",
    };
    if (!sourceFolder.empty()) {
        folders.push_back(sourceFolder / "data" / "lessons");
    }
    return folders;
}

std::optional<fs::path> FirstFolder(const std::vector<fs::path>& candidates) {
    for (const fs::path& folder : candidates) {
        std::error_code error;
        if (fs::is_directory(folder, error)) {
            return folder;
        }
    }
    return std::nullopt;
}

std::vector<Lesson> FindLessons(const std::vector<fs::path>& candidates) {
    const std::optional<fs::path> folder = FirstFolder(candidates);
    std::vector<Lesson> lessons;
    if (!folder) {
        return lessons;
    }
    std::error_code error;
    for (fs::directory_iterator it(*folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        const std::string name = path.filename().string();
        std::error_code typeError;
        if (name.empty() || name.front() == '.' || path.extension() != ".txt" ||
            !it->is_regular_file(typeError)) {
            continue;
        }
        Playback script;
        if (LoadPlayback(script, path)) {
            continue;  // unreadable
        }
        std::string headline = script.Headline;
        if (headline.empty()) {
            headline = path.stem().string();
        }
        lessons.push_back({std::move(headline), path});
    }
    std::sort(lessons.begin(), lessons.end(), [](const Lesson& a, const Lesson& b) {
        return a.Path.filename().string() < b.Path.filename().string();
    });
    return lessons;
}

}  // namespace mnemora::session
