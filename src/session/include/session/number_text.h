// Number and JSON text for the lab's output.
//
// Floating-point numbers become text and text numbers through two header-only libraries, so that
// every compiler the program is built with (GCC with libstdc++, the WebAssembly toolchain's clang
// with libc++, which has no floating-point std::to_chars and std::from_chars yet) gives the same
// bytes: {fmt}'s shortest digits, laid out as std::to_chars lays them out, and fast_float's
// reading, which is libstdc++'s own. The number text test checks both against the standard
// library on millions of values.
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mnemora::session {

/// The shortest decimal text that reads back to exactly `value` as a float ("0.1", "-1",
/// "1e-05"), as std::to_chars writes it without a format: the fixed or the scientific form,
/// whichever is shorter (fixed on a tie), a whole number in fixed form written exactly;
/// "inf", "-inf", "nan", "-nan" for the others. Valid as a JSON number for every finite value.
std::string ShortestText(float value);

/// The shortest decimal text that reads back to exactly `value` as a double.
std::string ShortestText(double value);

/// Reads a decimal number at the start of [first, last) into `value` exactly as
/// std::from_chars does with `format` (general or fixed): correctly rounded, halves to even;
/// "inf" and "nan" in the general format; a value beyond the type's range, or one that
/// rounds to zero from digits that are not all zero, is result_out_of_range. On an error
/// `value` is left as it was.
std::from_chars_result ReadNumber(const char* first, const char* last, float& value,
                                  std::chars_format format = std::chars_format::general);
std::from_chars_result ReadNumber(const char* first, const char* last, double& value,
                                  std::chars_format format = std::chars_format::general);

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
