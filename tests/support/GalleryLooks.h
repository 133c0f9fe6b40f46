#pragma once

#include "platform/appearance/Appearance.h"

namespace tonlark {
namespace test {

// The appearances every gallery picture is drawn in, with the names their files carry.
struct GalleryLook {
    const char* name;
    AppearanceFlags flags;
};

inline constexpr GalleryLook galleryLooks[] = {
    {"light", {false, false, false}},
    {"dark", {true, false, false}},
    {"light-increased-contrast", {false, true, false}},
    {"dark-increased-contrast", {true, true, false}},
    {"light-reduced-transparency", {false, false, true}},
    {"dark-reduced-transparency", {true, false, true}},
};

}  // namespace test
}  // namespace tonlark
