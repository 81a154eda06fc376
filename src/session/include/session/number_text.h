// Number and JSON text for the lab's output.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mnemora::session {

/// The shortest decimal text that reads back to exactly `value` as a float ("0.1", "-1",
/// "1e-05"); valid as a JSON number for every finite value.
std::string ShortestText(float value);

/// The shortest decimal text that reads back to exactly `value` as a double.
std::string ShortestText(double value);

/// `text` quoted for a message, in double quotes: well-formed UTF-8 as it is ("é", "−"), and
/// as \xHH every byte that is not part of a printable character: bytes of no well-formed
/// sequence (a stray FF, an overlong form, a surrogate), and the bytes of the controls (C0,
/// DEL, C1), the line and paragraph separators, the bidirectional controls, the byte-order
/// mark and the noncharacters. Cut to at most its first `limit` bytes, never inside a
/// character, with "..." before the closing quote when longer. Reads `text` only.
std::string QuotedText(std::string_view text, std::size_t limit = std::string_view::npos);

/// `text` as a JSON string literal, quotes included, with quotes, backslashes and control
/// characters escaped.
std::string JsonString(std::string_view text);

/// `text` as a whole number written in decimal digits only (no sign, no blanks), when it
/// lies from `low` to `high`; nothing otherwise.
std::optional<std::uint64_t> WholeNumber(const std::string& text, std::uint64_t low,
                                         std::uint64_t high);

/// `text` as a number written in decimal digits with at most one point ("2", "0.5", ".25",
/// "3."; no sign, exponent or blank), when it lies from `low` to `high`; nothing otherwise.
std::optional<double> DecimalNumber(const std::string& text, double low, double high);

/// A time step the settings dialog's scroll bar offers, 0.1 .. 1.0, written in decimal
/// ("0.3", ".3", "0.30", "1", "1.0"), as tenths 1 .. 10; nothing for any other text.
std::optional<int> TimeStepTenths(const std::string& text);

}  // namespace mnemora::session
