#include "platform/defaults/BoundedJson.h"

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
    bool end_object() { return close() && dom_.end_object(); }
    bool end_array() { return close() && dom_.end_array(); }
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
    // Leaving one: true when the builder should close its container too.
    bool close() {
        if (skipped_ == 0) {
            --depth_;
            return true;
        }
        if (--skipped_ == 0) dom_.null();  // the skipped value reads as null
        return false;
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

}  // namespace tonlark
