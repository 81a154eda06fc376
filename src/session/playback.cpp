#include "session/playback.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <variant>

#include "patterns/pattern_file.h"
#include "session/lessons.h"

namespace mnemora::session {
namespace {

// A script far larger than any lesson is not one.
constexpr std::uintmax_t LargestScript = 1u << 20;

}  // namespace

Playback PlaybackOf(const std::string& text) {
    Playback playback;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        playback.Lines.push_back(line);
    }
    playback.Headline = LessonHeadline(playback.Lines);
    return playback;
}

Message LoadPlayback(Playback& playback, const std::filesystem::path& path) {
    const std::string name = PatternFileName(path);
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error || !std::filesystem::is_regular_file(status)) {
        return "cannot open the script " + name + ": " +
               (error ? error.message() : std::string("it is not a file"));
    }
    const auto size = std::filesystem::file_size(path, error);
    if (!error && size > LargestScript) {
        return "the script " + name + " is too large (" + std::to_string(size) +
               " bytes); a script holds one action a line";
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return "cannot open the script " + name + ": " + std::strerror(errno);
    }
    std::ostringstream text;
    text << in.rdbuf();
    playback = PlaybackOf(text.str());
    return std::nullopt;
}

bool CanPlay(const Playback& playback) {
    return playback.Problem.empty() && playback.Next < playback.Lines.size();
}

std::size_t NextLineNumber(const Playback& playback) {
    return playback.Next + (playback.Problem.empty() ? 1 : 0);
}

std::string ActionText(const std::string& line) {
    std::string text;
    for (const std::string& word : WordsOf(line)) {
        text += (text.empty() ? "" : " ") + word;
    }
    return text;
}

std::string NextLineText(const Playback& playback) {
    return CanPlay(playback) ? ActionText(playback.Lines[playback.Next]) : std::string();
}

std::size_t PlayedLineNumber(const Playback& playback) {
    return playback.Next;
}

std::string PlayedLineText(const Playback& playback) {
    return playback.Next > 0 && playback.Next <= playback.Lines.size()
               ? ActionText(playback.Lines[playback.Next - 1])
               : std::string();
}

void PlayNextLine(Playback& playback, Session& session, ScriptControl& control) {
    if (!CanPlay(playback)) {
        return;
    }
    const std::string& line = playback.Lines[playback.Next];
    const std::size_t number = playback.Next + 1;
    playback.Caption = CommentOf(line);
    playback.Prints.clear();
    playback.Messages.clear();
    playback.Printed.clear();
    ++playback.Next;
    control.Stopped = false;

    const ParsedLine parsed = ParseLine(line);
    std::string problem;
    if (const auto* error = std::get_if<std::string>(&parsed)) {
        problem = *error;
    } else if (const auto* action = std::get_if<Action>(&parsed)) {
        const bool ownMessages = !control.Message;
        if (ownMessages) {
            control.Message = [&](const std::string& text) { playback.Messages.push_back(text); };
        }
        const bool ownPrints = !control.Printed;
        if (ownPrints) {
            control.Printed = [&](const PrintText& print) { playback.Printed.push_back(print); };
        }
        std::ostringstream out;
        std::ostringstream err;
        problem = RunAction(session, *action, out, err, &control);
        if (ownMessages) {
            control.Message = nullptr;
        }
        if (ownPrints) {
            control.Printed = nullptr;
        }
        std::istringstream printed(out.str());
        for (std::string print; std::getline(printed, print);) {
            playback.Prints.push_back(print);
        }
        if (problem.empty() && control.Stopped) {
            problem = "stopped after " + std::to_string(control.StoppedDone) + " of " +
                      std::to_string(control.StoppedTotal) + " Updates";
        }
    }
    if (!problem.empty()) {
        playback.Problem = "line " + std::to_string(number) + ": " + problem;
    }
}

std::string PlayedLineReadout(const Playback& playback, const std::string& name,
                              bool lessonsListed) {
    if (playback.Lines.empty()) {
        return lessonsListed ? "no lesson: choose one above, or \"Play script\u2026\""
                             : "no script: \"Play script\u2026\" opens one";
    }
    if (!playback.Problem.empty()) {
        return playback.Problem;
    }
    if (const std::size_t played = PlayedLineNumber(playback); played > 0) {
        return "line " + std::to_string(played) + ": " + PlayedLineText(playback);
    }
    return name + ": " + std::to_string(playback.Lines.size()) + " lines";
}

std::string NextLineReadout(const Playback& playback, const std::string& name) {
    if (playback.Lines.empty() || !playback.Problem.empty()) {
        return {};
    }
    if (!CanPlay(playback)) {
        return "every line of " + name + " has played";
    }
    const std::string next = NextLineText(playback);
    return "next: line " + std::to_string(NextLineNumber(playback)) +
           (next.empty() ? std::string() : ": " + next);
}

std::string CleanStartQuestion(const Playback& playback, const std::string& name,
                               const std::string& loss) {
    const std::string& what = playback.Headline.empty() ? name : playback.Headline;
    return "\u201c" + what +
           "\u201d starts from Mnemora as it opens, so that it shows what it says. Starting "
           "afresh loses " +
           loss + ".\n\n\u201cPlay from here\u201d plays it on what the windows hold instead.";
}

ScriptControl WindowLineControl() {
    ScriptControl control;
    control.SavesAllowed = false;
    const auto start = std::chrono::steady_clock::now();
    control.Interrupted = [start] {
        return std::chrono::steady_clock::now() - start > LongestWindowLine;
    };
    return control;
}

void Rewind(Playback& playback) {
    playback.Next = 0;
    playback.Problem.clear();
    playback.Caption.clear();
    playback.Prints.clear();
    playback.Messages.clear();
    playback.Printed.clear();
}

void StartPlayback(Playback& playback, Session& session, LessonStart start) {
    Rewind(playback);
    if (start == LessonStart::Clean) {
        StartClean(session);
    }
}

}  // namespace mnemora::session
