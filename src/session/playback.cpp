#include "session/playback.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <variant>

#include "patterns/pattern_file.h"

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

void PlayNextLine(Playback& playback, Session& session, ScriptControl& control) {
    if (!CanPlay(playback)) {
        return;
    }
    const std::string& line = playback.Lines[playback.Next];
    const std::size_t number = playback.Next + 1;
    playback.Caption = CommentOf(line);
    playback.Prints.clear();
    playback.Messages.clear();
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
        std::ostringstream out;
        std::ostringstream err;
        problem = RunAction(session, *action, out, err, &control);
        if (ownMessages) {
            control.Message = nullptr;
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

std::string PlaybackText(const Playback& playback, const std::string& name) {
    if (playback.Lines.empty()) {
        return "no script: \"Play script\u2026\" opens one";
    }
    if (!playback.Problem.empty()) {
        return playback.Problem;
    }
    if (!CanPlay(playback)) {
        return "every line of " + name + " has played";
    }
    const std::size_t n = NextLineNumber(playback);
    return "line " + std::to_string(n) + ": " + playback.Lines[n - 1];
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
}

}  // namespace mnemora::session
