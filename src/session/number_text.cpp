#include "session/number_text.h"

#include <fast_float/fast_float.h>
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace mnemora::session {

namespace {

// The shortest round-trip digits of a finite, non-zero value without sign and trailing zeros,
// and the decimal exponent of the first of them: value = d.ddd * 10^exponent.
struct Decimal {
    std::string digits;
    int exponent = 0;
};

// {fmt} writes the shortest digits that read back to the same bits (Dragonbox), in a layout of
// its own: "1.5e+16", "1e-05", "123.25", "0.00012", "1000". The digits and exponent are read
// back from that.
template <typename T>
Decimal DecimalOf(T magnitude) {
    const std::string text = fmt::format("{}", magnitude);
    const std::size_t e = text.find('e');
    const std::string mantissa = text.substr(0, e);
    Decimal d;
    const std::size_t point = mantissa.find('.');
    const std::string whole = mantissa.substr(0, point);
    const std::string fraction = point == std::string::npos ? "" : mantissa.substr(point + 1);
    if (whole != "0") {
        d.digits = whole + fraction;
        d.exponent = static_cast<int>(whole.size()) - 1;
    } else {
        const std::size_t first = fraction.find_first_not_of('0');
        d.digits = fraction.substr(first);
        d.exponent = -static_cast<int>(first) - 1;
    }
    if (e != std::string::npos) {
        d.exponent += std::atoi(text.c_str() + e + 1);
    }
    d.digits.erase(d.digits.find_last_not_of('0') + 1);
    return d;
}

// The fixed and the scientific form of std::to_chars, the shorter of the two (fixed on a tie).
// Among texts of the same length the one nearest the value wins, so a whole number in fixed
// form is written exactly ("33554432", not the shortest digits padded with zeros).
template <typename T>
std::string Shortest(T value) {
    if (std::isnan(value)) {
        return std::signbit(value) ? "-nan" : "nan";
    }
    const std::string sign = std::signbit(value) ? "-" : "";
    if (std::isinf(value)) {
        return sign + "inf";
    }
    if (value == 0) {
        return sign + "0";
    }
    const T magnitude = std::fabs(value);
    const Decimal d = DecimalOf(magnitude);
    const int n = static_cast<int>(d.digits.size());

    std::string scientific = d.digits.substr(0, 1);
    if (n > 1) {
        scientific += "." + d.digits.substr(1);
    }
    scientific += fmt::format("e{}{:02}", d.exponent < 0 ? '-' : '+', std::abs(d.exponent));

    std::string fixed;
    if (d.exponent >= n - 1) {
        // A whole number of exponent + 1 digits, or exponent where the shortest digits rounded
        // up to a power of ten: written exactly when that can be the shorter form.
        if (d.exponent > static_cast<int>(scientific.size())) {
            return sign + scientific;
        }
        fixed = fmt::format("{:.0f}", magnitude);
    } else if (d.exponent >= 0) {
        fixed = d.digits.substr(0, static_cast<std::size_t>(d.exponent) + 1) + "." +
                d.digits.substr(static_cast<std::size_t>(d.exponent) + 1);
    } else {
        fixed = "0." + std::string(static_cast<std::size_t>(-d.exponent - 1), '0') + d.digits;
    }
    return sign + (fixed.size() <= scientific.size() ? fixed : scientific);
}

template <typename T>
std::from_chars_result Read(const char* first, const char* last, T& value,
                            std::chars_format format) {
    const fast_float::chars_format accepted = format == std::chars_format::fixed
                                                  ? fast_float::chars_format::fixed
                                                  : fast_float::chars_format::general;
    T read = 0;
    const fast_float::from_chars_result result =
        fast_float::from_chars(first, last, read, accepted);
    if (result.ec != std::errc{}) {
        return {result.ptr, result.ec};
    }
    // Out of range as std::from_chars has it: digits that overflow to infinity, or that are
    // not all zero and round to zero. "inf" itself is no overflow.
    const char* p = first + (first != last && *first == '-' ? 1 : 0);
    const bool numeric = p != last && (*p == '.' || (*p >= '0' && *p <= '9'));
    bool nonZero = false;
    for (; p != result.ptr && *p != 'e' && *p != 'E'; ++p) {
        nonZero = nonZero || (*p >= '1' && *p <= '9');
    }
    if (numeric && (std::isinf(read) || (read == 0 && nonZero))) {
        return {result.ptr, std::errc::result_out_of_range};
    }
    value = read;
    return {result.ptr, std::errc{}};
}

}  // namespace

std::string ShortestText(float value) {
    return Shortest(value);
}

std::string ShortestText(double value) {
    return Shortest(value);
}

std::from_chars_result ReadNumber(const char* first, const char* last, float& value,
                                  std::chars_format format) {
    return Read(first, last, value, format);
}

std::from_chars_result ReadNumber(const char* first, const char* last, double& value,
                                  std::chars_format format) {
    return Read(first, last, value, format);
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
        ReadNumber(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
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
