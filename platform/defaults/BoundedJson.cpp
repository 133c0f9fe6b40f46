#include "platform/defaults/BoundedJson.h"

#include <algorithm>
#include <string>

namespace tonlark {

namespace {

using nlohmann::json;

// Builds the value like the library's own parser, but stops at arrays and objects nested
// deeper than the limit. The parser keeps its state on the heap, and the value's own
// destruction does not recurse, so neither can exhaust the stack.
class BoundedDomBuilder final {
public:
    using number_integer_t = json::number_integer_t;
    using number_unsigned_t = json::number_unsigned_t;
    using number_float_t = json::number_float_t;
    using string_t = json::string_t;
    using binary_t = json::binary_t;

    BoundedDomBuilder(json& result, std::size_t maxDepth, DeepJson deep)
        : dom_(result, false), maxDepth_(maxDepth), deep_(deep) {}

    bool null() { return skipped_ > 0 || dom_.null(); }
    bool boolean(bool v) { return skipped_ > 0 || dom_.boolean(v); }
    bool number_integer(number_integer_t v) { return skipped_ > 0 || dom_.number_integer(v); }
    bool number_unsigned(number_unsigned_t v) { return skipped_ > 0 || dom_.number_unsigned(v); }
    bool number_float(number_float_t v, const string_t& s) { return skipped_ > 0 || dom_.number_float(v, s); }
    bool string(string_t& v) { return skipped_ > 0 || dom_.string(v); }
    bool binary(binary_t& v) { return skipped_ > 0 || dom_.binary(v); }
    bool key(string_t& v) { return skipped_ > 0 || dom_.key(v); }
    bool start_object(std::size_t n) { return open() && (skipped_ > 0 || dom_.start_object(n)); }
    bool start_array(std::size_t n) { return open() && (skipped_ > 0 || dom_.start_array(n)); }
    bool end_object() { return leaveSkipped() || dom_.end_object(); }
    bool end_array() { return leaveSkipped() || dom_.end_array(); }
    template <class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception&) {
        failed_ = true;
        return false;
    }

    bool failed() const { return failed_ || dom_.is_errored(); }

private:
    // Entering an array or object; false stops parsing.
    bool open() {
        if (skipped_ > 0) {
            ++skipped_;
        } else if (depth_ == maxDepth_) {
            if (deep_ == DeepJson::fail) {
                failed_ = true;
                return false;
            }
            skipped_ = 1;
        } else {
            ++depth_;
        }
        return true;
    }
    // Leaving one: true when it was skipped (so the builder has nothing to close).
    bool leaveSkipped() {
        if (skipped_ == 0) {
            --depth_;
            return false;
        }
        if (--skipped_ == 0) dom_.null();  // the skipped value reads as null
        return true;
    }

    nlohmann::detail::json_sax_dom_parser<json> dom_;
    std::size_t maxDepth_;
    DeepJson deep_;
    std::size_t depth_ = 0;
    std::size_t skipped_ = 0;
    bool failed_ = false;
};

}  // namespace

std::optional<json> parseBoundedJson(std::string_view text, std::size_t maxDepth, DeepJson deep) {
    json result;
    BoundedDomBuilder builder(result, maxDepth, deep);
    bool ok = false;
    try {
        ok = json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const json::exception&) {
        ok = false;
    }
    if (!ok || builder.failed()) return std::nullopt;
    return result;
}

std::string replacingInvalidUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = byte(i);
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            ++i;
            continue;
        }
        // The length of the sequence and the range its second byte must fall in.
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;   // no overlong forms
            if (lead == 0xED) high = 0x9F;  // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
        }
        std::size_t valid = length == 0 ? 0 : 1;
        while (valid > 0 && valid < length && i + valid < text.size()) {
            const unsigned char b = byte(i + valid);
            const unsigned char lo = valid == 1 ? low : 0x80, hi = valid == 1 ? high : 0xBF;
            if (b < lo || b > hi) break;
            ++valid;
        }
        if (length > 0 && valid == length) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            out += "\xEF\xBF\xBD";
            i += std::max<std::size_t>(valid, 1);
        }
    }
    return out;
}

}  // namespace tonlark
