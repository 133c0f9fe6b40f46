#pragma once

#include <memory>
#include <string>

namespace tonlark {

// A string handed out by a property read (an 8-byte reference). The reader owns it and must
// release it; a read may also hand out a null reference, which means "no string".
class AudioString final {
public:
    static const AudioString* create(std::string value);
    static void release(const AudioString* string);

    const std::string& value() const { return value_; }

private:
    explicit AudioString(std::string value) : value_(std::move(value)) {}
    std::string value_;
};

using AudioStringRef = const AudioString*;
static_assert(sizeof(AudioStringRef) == 8);

struct AudioStringRelease {
    void operator()(const AudioString* string) const { AudioString::release(string); }
};
// Takes ownership of a reference read from a property.
using AudioStringHolder = std::unique_ptr<const AudioString, AudioStringRelease>;

}  // namespace tonlark
