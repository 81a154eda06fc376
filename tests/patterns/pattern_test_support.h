// Helpers for the pattern tests: temporary folders and files, and pattern texts.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "engine/network.h"

namespace mnemora::test {

/// A fresh, empty folder of its own, removed with everything in it when the test ends.
class TempFolder {
  public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "mnemora-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "cannot create a temporary folder: " << std::strerror(errno);
        }
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        // Undo permission changes first so that removal cannot fail on them.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ec)) {
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        }
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    /// Writes `contents` byte for byte to the file `name` in this folder; returns its path.
    std::filesystem::path Write(const std::string& name, const std::string& contents) const {
        const auto file = path_ / name;
        std::ofstream out(file, std::ios::binary);
        out << contents;
        EXPECT_TRUE(out.good()) << file;
        return file;
    }

  private:
    std::filesystem::path path_;
};

/// Makes a folder the working directory for as long as it lives.
class WorkingDirectory {
  public:
    explicit WorkingDirectory(const std::filesystem::path& dir)
        : saved_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~WorkingDirectory() {
        std::error_code ec;
        std::filesystem::current_path(saved_, ec);
    }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

  private:
    std::filesystem::path saved_;
};

/// A letter bitmap: one value per cell, in cell order.
using Bitmap = std::vector<std::uint8_t>;

/// A bitmap of its own for letter `index` (1 .. 26): no two letters are alike, and values
/// other than 0 and 1 (2 and 255) occur among the inactive cells.
inline Bitmap DistinctBitmap(int index) {
    Bitmap b(NeuronCount, 0);
    for (int k = 0; k < NeuronCount; ++k) {
        const int h = (k * 31 + index * 17 + (k / 7) * index) % 11;
        b[static_cast<std::size_t>(k)] = h < 4 ? 1 : (h == 5 ? 2 : (h == 6 ? 255 : 0));
    }
    // The cell numbered like the letter is on in this letter only.
    for (int k = 0; k < 26; ++k) {
        b[static_cast<std::size_t>(k)] = k == index - 1 ? 1 : 0;
    }
    return b;
}

/// The text of `letters` bitmaps, in the given layout.
enum class Layout { RowPerLine, NumberPerLine, AllOnOneLine };
inline std::string PatternText(int letters, Layout layout = Layout::RowPerLine) {
    std::string text;
    for (int l = 1; l <= letters; ++l) {
        const Bitmap b = DistinctBitmap(l);
        for (int k = 0; k < NeuronCount; ++k) {
            text += std::to_string(b[static_cast<std::size_t>(k)]);
            const bool rowEnd = k % GridColumns == GridColumns - 1;
            const bool last = l == letters && k == NeuronCount - 1;
            if (layout == Layout::NumberPerLine || (layout == Layout::RowPerLine && rowEnd)) {
                text += '\n';
            } else if (!last) {
                text += ',';
            }
        }
    }
    return text;
}

/// The grid that a bitmap paints.
inline CellGrid GridOf(const Bitmap& b) {
    CellGrid grid;
    for (int k = 0; k < NeuronCount; ++k) {
        grid.SetCellColour(k, b[static_cast<std::size_t>(k)] == 1 ? OnColour : OffColour);
    }
    return grid;
}

}  // namespace mnemora::test
