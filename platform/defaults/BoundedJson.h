#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace tonlark {

// What parsing does with arrays and objects nested deeper than its limit.
enum class DeepJson {
    fail,          // the whole text does not parse
    becomeNull,    // the too-deep array or object reads as null; the rest parses
};

// Parses JSON text (strict: UTF-8, no comments, nothing after the value) in time linear in
// its length and without recursion, so hostile text can neither exhaust the stack nor take
// long. Nothing when the text is not valid JSON, or nests deeper than `maxDepth` with
// DeepJson::fail.
std::optional<nlohmann::json> parseBoundedJson(std::string_view text, std::size_t maxDepth, DeepJson deep);

// The text with every byte sequence that is not valid UTF-8 replaced by U+FFFD (one for each
// maximal invalid part, as Unicode recommends); valid text comes back unchanged.
std::string replacingInvalidUtf8(std::string_view text);

}  // namespace tonlark
