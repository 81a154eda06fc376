#include "patterns/pattern_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <system_error>
#include <utility>

namespace mnemora {

namespace {

// Size of the pieces in which the file is read: a letter's numbers come in one or two.
constexpr std::size_t ReadPieceSize = 4096;
// Longest piece of offending text quoted in a message.
constexpr std::size_t QuoteLimit = 20;

constexpr const char* NumberRule =
    " A number must be a whole number from 0 to 255, written in decimal digits.";

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool IsSeparator(char c) {
    return IsBlank(c) || c == ',';
}

// Offending text as a message shows it: printable ASCII as it is, other bytes as \xHH,
// cut short after QuoteLimit bytes.
std::string Quoted(const std::string& text, bool cut) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (const char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0x20 && b < 0x7F) {
            out += ch;
        } else {
            out += "\\x";
            out += Hex[b >> 4];
            out += Hex[b & 0xF];
        }
    }
    if (cut) {
        out += "...";
    }
    out += '"';
    return out;
}

// Takes the file's bytes piece by piece and collects numbers until it has enough or finds
// a fault. Lines end at LF, CR or CR LF; lines and columns count from 1, a column being
// one byte.
class NumberScanner {
  public:
    NumberScanner(std::size_t count, std::string needFor, std::string fileName)
        : count_(count), needFor_(std::move(needFor)), fileName_(std::move(fileName)) {
        read_.values.reserve(std::min<std::size_t>(count, 26 * NeuronCount));
    }

    /// True once the numbers are complete or a fault is found: nothing more is wanted.
    bool Finished() const { return finished_; }

    /// Takes the next piece of the file.
    void Feed(const char* data, std::size_t size) {
        for (std::size_t i = 0; i < size && !finished_; ++i) {
            Step(data[i]);
            ++read_.bytesRead;
        }
    }

    /// The file has ended: completes the last item and checks that there were enough.
    void End() {
        if (finished_) {
            return;
        }
        if (item_ == Item::Number) {
            EndNumber();
        } else if (item_ == Item::Bad) {
            FailAt(Quoted(text_, false) + " is not a number from 0 to 255.");
        }
        if (!finished_) {
            const std::size_t n = read_.values.size();
            FailWith("The pattern file " + fileName_ + " ends after " + std::to_string(n) +
                     (n == 1 ? " number" : " numbers") + ", but " + needFor_ + " needs " +
                     std::to_string(count_) + ".");
        }
    }

    /// A failure that has nothing to do with the contents, such as a read error.
    void FailWith(std::string message) {
        read_.error = std::move(message);
        finished_ = true;
    }

    PatternRead Result() && {
        if (!read_.ok()) {
            read_.values.clear();
        }
        return std::move(read_);
    }

  private:
    enum class Item { None, Number, Bad };

    void Step(char c) {
        // Position of this byte. The LF of a CR LF pair belongs to the line end of its CR.
        const bool continuesCr = c == '\n' && lastWasCr_;
        lastWasCr_ = c == '\r';
        if (continuesCr) {
            return;
        }
        if (c == '\r' || c == '\n') {
            Separator(c);
            ++line_;
            column_ = 0;
            return;
        }
        ++column_;
        if (IsSeparator(c)) {
            Separator(c);
            return;
        }
        switch (item_) {
            case Item::None:
                StartItem(IsDigit(c) ? Item::Number : Item::Bad, c);
                break;
            case Item::Number:
                if (IsDigit(c)) {
                    // Leading zeros are allowed; anything above 255 is held at 256.
                    value_ = std::min(value_ * 10 + (c - '0'), 256);
                    Append(c);
                } else {
                    item_ = Item::Bad;
                    Append(c);
                }
                break;
            case Item::Bad:
                Append(c);
                break;
        }
    }

    void StartItem(Item kind, char c) {
        item_ = kind;
        itemLine_ = line_;
        itemColumn_ = column_;
        value_ = c - '0';
        text_.assign(1, c);
        cut_ = false;
    }

    void Append(char c) {
        if (text_.size() < QuoteLimit) {
            text_ += c;
        } else {
            cut_ = true;
        }
        CheckLength();
    }

    // A faulty item longer than can be quoted is reported at once, so that a huge file of
    // rubbish is not read to its end. A long number is read on: leading zeros are allowed.
    void CheckLength() {
        if (cut_ && item_ == Item::Bad) {
            FailAt(Quoted(text_, true) + " is not a number from 0 to 255.");
        } else if (cut_ && item_ == Item::Number && value_ > 255) {
            FailAt(Quoted(text_, true) + " is larger than 255.");
        }
    }

    void Separator(char c) {
        if (item_ == Item::Number) {
            EndNumber();
        } else if (item_ == Item::Bad) {
            FailAt(Quoted(text_, cut_) + " is not a number from 0 to 255.");
        }
        if (finished_ || c != ',') {
            return;
        }
        if (commaSinceNumber_) {
            itemLine_ = line_;
            itemColumn_ = column_;
            FailAt("two commas have no number between them.");
            return;
        }
        commaSinceNumber_ = true;
    }

    void EndNumber() {
        item_ = Item::None;
        if (value_ > 255) {
            FailAt(Quoted(text_, cut_) + " is larger than 255.");
            return;
        }
        read_.values.push_back(static_cast<std::uint8_t>(value_));
        commaSinceNumber_ = false;
        if (read_.values.size() == count_) {
            finished_ = true;
        }
    }

    // A fault in an item: names the place where the item starts.
    void FailAt(const std::string& what) {
        FailWith("The pattern file " + fileName_ + ", line " + std::to_string(itemLine_) +
                 ", column " + std::to_string(itemColumn_) + ": " + what + NumberRule);
    }

    std::size_t count_;
    std::string needFor_;
    std::string fileName_;
    PatternRead read_;
    bool finished_ = false;

    std::uintmax_t line_ = 1;
    std::uintmax_t column_ = 0;
    bool lastWasCr_ = false;
    bool commaSinceNumber_ = false;

    Item item_ = Item::None;
    std::uintmax_t itemLine_ = 0;
    std::uintmax_t itemColumn_ = 0;
    int value_ = 0;
    std::string text_;
    bool cut_ = false;
};

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

std::filesystem::path PatternFile() {
    return std::filesystem::path(".") / "pattern2";
}

std::string PatternFileName(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(path, ec);
    if (ec) {
        full = path;
    }
    full = full.lexically_normal();
    if (full.has_filename() || full == full.root_path()) {
        return full.string();
    }
    return full.parent_path().string();  // drops a trailing separator
}

PatternRead ParsePatternNumbers(std::string_view text, std::size_t count,
                                const std::string& needFor, const std::string& fileName,
                                std::size_t pieceSize) {
    NumberScanner scanner(count, needFor, fileName);
    if (count == 0) {
        return std::move(scanner).Result();
    }
    if (pieceSize == 0) {
        pieceSize = text.size() == 0 ? 1 : text.size();
    }
    for (std::size_t at = 0; at < text.size() && !scanner.Finished(); at += pieceSize) {
        scanner.Feed(text.data() + at, std::min(pieceSize, text.size() - at));
    }
    scanner.End();
    return std::move(scanner).Result();
}

PatternRead ReadPatternNumbers(const std::filesystem::path& path, std::size_t count,
                               const std::string& needFor) {
    std::string fileName;
    try {
        fileName = PatternFileName(path);
        NumberScanner scanner(count, needFor, fileName);

        // Only a plain file is opened: a folder cannot be read, and a pipe or device could
        // keep the program waiting or never end.
        std::error_code ec;
        const auto status = std::filesystem::status(path, ec);
        if (std::filesystem::is_directory(status)) {
            scanner.FailWith("The pattern file " + fileName + " cannot be opened: " +
                             std::make_error_code(std::errc::is_a_directory).message() + ".");
            return std::move(scanner).Result();
        }
        if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
            scanner.FailWith("The pattern file " + fileName +
                             " cannot be opened: it is not a regular file.");
            return std::move(scanner).Result();
        }
        errno = 0;
        const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
        if (!file) {
            const int err = errno;
            scanner.FailWith("The pattern file " + fileName + " cannot be opened: " +
                             (err != 0 ? std::strerror(err) : "reason unknown") + ".");
            return std::move(scanner).Result();
        }
        if (count == 0) {
            return std::move(scanner).Result();
        }
        char piece[ReadPieceSize];
        while (!scanner.Finished()) {
            errno = 0;
            const std::size_t got = std::fread(piece, 1, sizeof piece, file.get());
            scanner.Feed(piece, got);
            if (got < sizeof piece) {
                if (std::ferror(file.get()) && !scanner.Finished()) {
                    const int err = errno;
                    scanner.FailWith("The pattern file " + fileName + " cannot be read: " +
                                     (err != 0 ? std::strerror(err) : "reason unknown") + ".");
                }
                break;
            }
        }
        scanner.End();
        return std::move(scanner).Result();
    } catch (const std::exception& e) {
        PatternRead failed;
        failed.error = "The pattern file " + (fileName.empty() ? path.string() : fileName) +
                       " cannot be read: " + e.what() + ".";
        return failed;
    }
}

}  // namespace mnemora
