#pragma once

#include <QFont>
#include <QString>

namespace tonlark {

// The type face of the interface and its text styles. The face is Inter (Debian's fonts-inter), in the
// regular, medium, semibold and bold weights; when it is missing the desktop's general font is used.
// Sizes are in device-independent pixels.
class Typography final {
public:
    enum class TextStyle { caption2, caption, footnote, subheadline, callout, body, headline, title3, title2, title, largeTitle };

    // Registers the face's files from the system font folder (once) and returns the family to use.
    static QString family();
    // Whether the preferred face was found.
    static bool preferredFaceAvailable();
    static qreal pixelSize(TextStyle style);
    // The weight a style has when none is asked for (headline is semibold, the rest regular).
    static QFont::Weight defaultWeight(TextStyle style);
    // A font of the family in the style's size; weight < 0 means the style's default weight.
    static QFont font(TextStyle style, int weight = -1);
};

}  // namespace tonlark
