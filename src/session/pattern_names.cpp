#include "session/pattern_names.h"

#include <array>

namespace mnemora::session {
namespace {

std::string NameOf(char letter, int timesBefore, std::size_t index) {
    if (letter == 0) {
        return "pattern " + std::to_string(index + 1);
    }
    std::string name(1, letter);
    return timesBefore == 0 ? name : name + " (" + std::to_string(timesBefore + 1) + ")";
}

}  // namespace

std::vector<std::string> PatternNames(const MainWindow& window) {
    std::array<int, 256> seen{};
    std::vector<std::string> names;
    names.reserve(window.StoredLetters.size());
    for (std::size_t k = 0; k < window.StoredLetters.size(); ++k) {
        const char letter = window.StoredLetters[k];
        int& times = seen[static_cast<unsigned char>(letter)];
        names.push_back(NameOf(letter, times, k));
        ++times;
    }
    return names;
}

std::string PatternName(const MainWindow& window, std::size_t index) {
    const char letter = index < window.StoredLetters.size() ? window.StoredLetters[index] : '\0';
    int before = 0;
    for (std::size_t k = 0; k < index && letter != 0; ++k) {
        before += window.StoredLetters[k] == letter;
    }
    return NameOf(letter, before, index);
}

}  // namespace mnemora::session
