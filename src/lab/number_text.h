// Number and JSON text for the lab's output.
#pragma once

#include <string>
#include <string_view>

namespace mnemora::lab {

/// The shortest decimal text that reads back to exactly `value` as a float ("0.1", "-1",
/// "1e-05"); valid as a JSON number for every finite value.
std::string ShortestText(float value);

/// The shortest decimal text that reads back to exactly `value` as a double.
std::string ShortestText(double value);

/// `text` as a JSON string literal, quotes included, with quotes, backslashes and control
/// characters escaped.
std::string JsonString(std::string_view text);

}  // namespace mnemora::lab
