#include "session/number_text.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>

namespace mnemora::session {

namespace {

template <typename T>
std::string Shortest(T value) {
    char buffer[64];
    // Without a format argument to_chars writes the shortest text that round-trips.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace

std::string ShortestText(float value) {
    return Shortest(value);
}

std::string ShortestText(double value) {
    return Shortest(value);
}

std::optional<std::uint64_t> WholeNumber(const std::string& text, std::uint64_t low,
                                         std::uint64_t high) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

namespace {

// The length of the well-formed UTF-8 sequence that begins `text` at `at`, and the character it
// encodes; a length of 0 when the bytes there begin no well-formed sequence (a stray
// continuation byte, an overlong form, a surrogate, a value beyond U+10FFFF, a sequence cut
// short).
struct Utf8Character {
    std::size_t length = 0;
    char32_t code = 0;
};

Utf8Character DecodeUtf8(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return {1, lead};
    }
    std::size_t length = 0;
    unsigned char low = 0x80;  // the range the second byte must lie in
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;   // no overlong forms
        high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing beyond U+10FFFF
    } else {
        return {};
    }
    if (at + length > text.size() || byte(1) < low || byte(1) > high) {
        return {};
    }
    char32_t code = lead & (0xFF >> (length + 1));
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(k) & 0xC0) != 0x80) {
            return {};
        }
        code = (code << 6) | (byte(k) & 0x3F);
    }
    return {length, code};
}

// Whether a character shows as itself in a message: not a control (C0, DEL, C1), a line or
// paragraph separator, a bidirectional control (which would reorder the text around it), the
// byte-order mark or a noncharacter.
bool Printable(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
        return false;
    }
    if (c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x2028 && c <= 0x202E) ||
        (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF) {
        return false;
    }
    return !((c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE);
}

void AppendEscaped(std::string& out, unsigned char byte) {
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(byte));
    out += escape;
}

}  // namespace

std::string QuotedText(std::string_view text, std::size_t limit) {
    std::string quoted = "\"";
    const std::size_t end = std::min(limit, text.size());
    std::size_t at = 0;
    while (at < end) {
        const Utf8Character c = DecodeUtf8(text, at);
        if (c.length == 0) {
            AppendEscaped(quoted, static_cast<unsigned char>(text[at]));
            ++at;
            continue;
        }
        if (at + c.length > end) {
            break;  // a character is never cut in two
        }
        if (Printable(c.code)) {
            quoted.append(text.substr(at, c.length));
        } else {
            for (std::size_t k = 0; k < c.length; ++k) {
                AppendEscaped(quoted, static_cast<unsigned char>(text[at + k]));
            }
        }
        at += c.length;
    }
    return quoted + (at < text.size() ? "...\"" : "\"");
}

std::optional<double> DecimalNumber(const std::string& text, double low, double high) {
    const std::size_t point = text.find('.');
    if (text.empty() || text == "." || text.find_first_not_of("0123456789.") != std::string::npos ||
        (point != std::string::npos && text.find('.', point + 1) != std::string::npos)) {
        return std::nullopt;
    }
    double value = 0.0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (error != std::errc{} || end != text.data() + text.size() || !(value >= low) ||
        !(value <= high)) {
        return std::nullopt;
    }
    return value;
}

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04x",
                                  static_cast<unsigned>(static_cast<unsigned char>(c)));
                    out += escape;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
    return out;
}

std::optional<int> TimeStepTenths(const std::string& text) {
    const auto point = text.find('.');
    std::string whole = text.substr(0, point);
    const std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
    if ((whole.empty() && fraction.empty()) ||
        whole.find_first_not_of("0123456789") != std::string::npos ||
        fraction.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    whole.erase(0, whole.find_first_not_of('0'));  // leading zeros
    if (whole.size() > 1 ||
        (fraction.size() > 1 && fraction.find_first_not_of('0', 1) != std::string::npos)) {
        return std::nullopt;  // 10 or more, or a digit below a tenth
    }
    const int units = whole.empty() ? 0 : whole[0] - '0';
    const int tenths = fraction.empty() ? 0 : fraction[0] - '0';
    const int position = units * 10 + tenths;
    if (position < 1 || position > 10) {
        return std::nullopt;
    }
    return position;
}

}  // namespace mnemora::session
