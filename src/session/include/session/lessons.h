// The lessons that come with Mnemora: where they are, and what each is called.
//
// A lesson is a script (session/script.h) in a file whose name ends ".txt". Its headline is
// the comment of its first line that has one: "Recall: three letters stored, one of them
// damaged, and the memory brings it back." for data/lessons/recall.txt.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace mnemora::session {

/// One lesson that comes with Mnemora.
struct Lesson {
    /// Its headline (LessonHeadline), or its file name without ".txt" when it has no comment.
    std::string Headline;
    /// The file.
    std::filesystem::path Path;
    friend bool operator==(const Lesson&, const Lesson&) = default;
};

/// The headline of a script: the comment (CommentOf) of the first of `lines` that has a
/// non-empty one; empty when none has.
std::string LessonHeadline(const std::vector<std::string>& lines);

/// The folders in which the lessons that come with Mnemora may lie, in the order they are
/// tried, for a program in `programFolder` built from the sources in `sourceFolder`:
///   1. programFolder/../share/mnemora/lessons   installed (bin/mnemora, share/mnemora/lessons)
///   2. programFolder/lessons                    a lessons folder beside the program
///   3. sourceFolder/data/lessons                run from the build of a source tree
/// An empty `sourceFolder` leaves the third out. Reads no file.
std::vector<std::filesystem::path> LessonFolders(const std::filesystem::path& programFolder,
                                                 const std::filesystem::path& sourceFolder);

/// The first of `candidates` that is a folder; none when none is.
std::optional<std::filesystem::path> FirstFolder(
    const std::vector<std::filesystem::path>& candidates);

/// The lessons in the first folder among `candidates` (FirstFolder): every regular file in it
/// whose name ends ".txt" and does not begin with ".", sorted by file name, byte by byte
/// ("inverse.txt", "overload.txt", "recall.txt"), each with its headline. A file that cannot
/// be read is left out. Empty when no candidate is a folder. Reads the folder and the files;
/// changes nothing.
std::vector<Lesson> FindLessons(const std::vector<std::filesystem::path>& candidates);

}  // namespace mnemora::session
