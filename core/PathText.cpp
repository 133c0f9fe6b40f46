/*
 * Splits and tidies slash-separated paths purely as text, without looking at the file system. The
 * functions that return views point into the caller's text, which must outlive them; standardized
 * builds a new string.
 */
#include "core/PathText.h"

#include <algorithm>

namespace tonlark::path {

std::vector<std::string_view> components(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        // Empty pieces are dropped, so "/a//b/" gives "a" and "b".
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string_view lastComponent(std::string_view path) {
    const auto parts = components(path);
    return parts.empty() ? std::string_view() : parts.back();
}

std::string_view extension(std::string_view component) {
    const auto dot = component.rfind('.');
    // A leading dot marks no extension: ".profile" has none, while "a.tar.gz" has "gz".
    if (dot == std::string_view::npos || dot == 0) return {};
    return component.substr(dot + 1);
}

std::string_view withoutExtension(std::string_view component) {
    const auto dot = component.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return component;
    return component.substr(0, dot);
}

std::string standardized(std::string_view path) {
    const bool absolute = path.starts_with('/');
    std::vector<std::string_view> kept;
    for (std::string_view part : components(path)) {
        if (part == ".") continue;
        if (part == "..") {
            // "a/../../b" becomes "../b", but "/a/../../b" becomes "/b", since an absolute path
            // cannot climb above its root.
            if (!kept.empty() && kept.back() != "..") {
                kept.pop_back();
            } else if (!absolute) {
                kept.push_back(part);
            }
            continue;
        }
        kept.push_back(part);
    }
    std::string result = absolute ? "/" : "";
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) result += '/';
        result += kept[i];
    }
    return result;
}

}  // namespace tonlark::path
