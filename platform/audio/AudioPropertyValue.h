/*
 * A tagged record that can carry one of six kinds of property value, with a factory for each kind
 * and a size computed from the tag. The factories set the tag and the matching field together, and
 * the remaining fields keep their defaults, so readers must check type before picking a field.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/audio/AudioString.h"
#include "platform/audio/AudioTypes.h"

namespace tonlark {

// A property's value as an audio system answers it, before it is copied out to the caller.
struct AudioPropertyValue {
    enum class Type { ids, u32, f64, f32, format, string } type = Type::u32;
    std::vector<AudioObjectID> ids;
    std::uint32_t u32 = 0;
    double f64 = 0;
    float f32 = 0;
    AudioStreamDescription format;
    std::optional<std::string> string;

    // The bytes the value takes when copied out.
    std::uint32_t size() const {
        switch (type) {
            case Type::ids:
                // Three ids take 3 * 4 = 12 bytes; an empty list takes 0.
                return static_cast<std::uint32_t>(ids.size() * sizeof(AudioObjectID));
            case Type::u32:
            case Type::f32:
                return 4;
            case Type::f64:
                return 8;
            case Type::format:
                return sizeof(AudioStreamDescription);
            case Type::string:
                // Counts the string reference that is handed out, not the characters, so the size
                // is the same for every text.
                return sizeof(AudioStringRef);
        }
        return 0;
    }

    static AudioPropertyValue list(std::vector<AudioObjectID> v) {
        AudioPropertyValue x;
        x.type = Type::ids;
        x.ids = std::move(v);
        return x;
    }
    // Sets no tag because u32 is the default; changing that default would break this factory.
    static AudioPropertyValue u(std::uint32_t v) {
        AudioPropertyValue x;
        x.u32 = v;
        return x;
    }
    static AudioPropertyValue f(double v) {
        AudioPropertyValue x;
        x.type = Type::f64;
        x.f64 = v;
        return x;
    }
    static AudioPropertyValue single(float v) {
        AudioPropertyValue x;
        x.type = Type::f32;
        x.f32 = v;
        return x;
    }
    // An absent string still gets the string tag and the same size.
    static AudioPropertyValue str(std::optional<std::string> v) {
        AudioPropertyValue x;
        x.type = Type::string;
        x.string = std::move(v);
        return x;
    }
    static AudioPropertyValue fmt(const AudioStreamDescription& v) {
        AudioPropertyValue x;
        x.type = Type::format;
        x.format = v;
        return x;
    }
};

}  // namespace tonlark
