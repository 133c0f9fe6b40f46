/*
 * These tests measure the theme's colours as contrast ratios and fail when a text or symbol is too
 * faint for its background. The theme supplies pairs of foreground and background, each with its
 * own minimum, and the tests walk through them for the combinations of dark, increased contrast
 * and reduced transparency. The second part checks the QPalette made from the same appearance
 * flags. It is application-wide state, so the test that changes it puts the old one back.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <set>

#include "ui/kit/ApplicationPalette.h"
#include "ui/kit/StudioPalette.h"
#include "ui/kit/ThemeContrast.h"

namespace tonlark {
namespace {

// Builds the 2 × 2 × 2 = 8 combinations of the three flags, so a colour that fails in just one of
// them is still caught.
std::vector<AppearanceFlags> everyAppearance() {
    std::vector<AppearanceFlags> all;
    for (bool dark : {false, true}) {
        for (bool contrast : {false, true}) {
            for (bool opaque : {false, true}) {
                AppearanceFlags a;
                a.dark = dark;
                a.increasedContrast = contrast;
                a.reduceTransparency = opaque;
                all.push_back(a);
            }
        }
    }
    return all;
}

TEST(ThemeContrast, RatiosAreTheWcagOnesWithTranslucentColoursLaidOverTheSurface) {
    // The ratio is (lighter + 0.05) / (darker + 0.05) in relative luminance, so black and white
    // give 1.05 / 0.05 = 21. The order of the arguments does not matter, and fully transparent
    // black leaves white on white, which is 1.
    EXPECT_NEAR(ThemeContrast::ratio(Rgba::black(), Rgba::white()), 21.0, 1e-9);
    EXPECT_NEAR(ThemeContrast::ratio(Rgba::white(), Rgba::black()), 21.0, 1e-9);
    EXPECT_NEAR(ThemeContrast::ratio(Rgba::black(0), Rgba::white()), 1.0, 1e-9);
    // Mid grey (#767676) is the darkest grey that just passes on white.
    EXPECT_NEAR(ThemeContrast::ratio({118 / 255.0, 118 / 255.0, 118 / 255.0}, Rgba::white()), 4.54, 0.01);
    // Half-transparent black on white is the grey it makes.
    EXPECT_NEAR(ThemeContrast::ratio(Rgba::black(0.5), Rgba::white()),
                ThemeContrast::ratio({0.5, 0.5, 0.5}, Rgba::white()), 1e-9);
}

TEST(ThemeContrast, EveryTextAndSymbolOfTheThemeKeepsItsContrastInEveryAppearance) {
    for (const AppearanceFlags& a : everyAppearance()) {
        const auto pairs = ThemeContrast::pairs(a);
        // Without pairs the loop below would check nothing and pass.
        ASSERT_FALSE(pairs.empty());
        for (const ContrastPair& p : pairs) {
            const double r = ThemeContrast::ratio(p.foregroundColor, p.backgroundColor);
            // The message spells out the pair and the flags, because one loop covers many pairs
            // and appearances and the ratio alone would not tell which failed.
            EXPECT_GE(r, p.minimum) << p.foreground << " on " << p.background << (a.dark ? ", dark" : ", light")
                                    << (a.increasedContrast ? ", increased contrast" : "")
                                    << (a.reduceTransparency ? ", opaque" : "");
        }
    }
}

TEST(ThemeContrast, IncreasedContrastHoldsEveryTextToTheFullRatio) {
    AppearanceFlags a;
    a.increasedContrast = true;
    for (bool dark : {false, true}) {
        a.dark = dark;
        std::set<std::string> measured;
        for (const ContrastPair& p : ThemeContrast::pairs(a)) {
            measured.insert(p.foreground);
            // Names containing "symbol" are exempt from the full text ratio. Everything else must
            // carry it as its minimum, including "menu text, disabled".
            if (p.foreground.find("symbol") == std::string::npos) {
                EXPECT_EQ(p.minimum, ThemeContrast::text) << p.foreground;
            }
        }
        // The roles must match the theme's names letter for letter. The list guards against a pair
        // being dropped or renamed, which the loop above would not notice.
        for (const char* role : {"primary text", "secondary text", "tertiary text", "accent text", "caution text",
                                 "danger text", "badge text", "primary button label", "muted symbol", "menu text",
                                 "menu text, disabled", "selected text"}) {
            EXPECT_TRUE(measured.count(role)) << role;
        }
    }
}

// The widget menus (the views' platform menus, the status item's menu) draw with the
// application's palette.
TEST(ApplicationPalette, TheApplicationsPaletteFollowsTheAppearance) {
    // The palette belongs to the whole application, so it is saved here and restored at the end to
    // keep later tests unaffected.
    const QPalette before = QGuiApplication::palette();
    {
        // The appearance lives only in this block, so it is gone before the saved palette is put
        // back.
        Appearance appearance;
        ApplicationPalette::follow(appearance);
        EXPECT_GT(QGuiApplication::palette().color(QPalette::Window).lightness(), 200);
        EXPECT_LT(QGuiApplication::palette().color(QPalette::Text).lightness(), 80);
        // follow is not called again: changing the appearance must update the palette by itself.
        appearance.setDark(true);
        EXPECT_LT(QGuiApplication::palette().color(QPalette::Window).lightness(), 60);
        EXPECT_GT(QGuiApplication::palette().color(QPalette::Text).lightness(), 200);
        EXPECT_EQ(QGuiApplication::palette().color(QPalette::Highlight),
                  StudioPalette::accent(appearance.flags()).toColor());
    }
    QGuiApplication::setPalette(before);
}

// A disabled menu entry (an app that is not playing, in the pickers) is readable on the menu and
// still plainly dimmer than an enabled one, in every appearance.
TEST(ApplicationPalette, DisabledMenuEntriesAreReadableAndDistinctFromEnabledOnes) {
    for (const AppearanceFlags& a : everyAppearance()) {
        const QPalette p = ApplicationPalette::palette(a);
        const Rgba menu = Rgba::fromColor(p.color(QPalette::Window));
        // The active Text colour is the one reference for enabled entries; the three roles below
        // are all compared with it.
        const Rgba enabled = Rgba::fromColor(p.color(QPalette::Active, QPalette::Text));
        const std::string where = std::string(a.dark ? "dark" : "light") +
                                  (a.increasedContrast ? ", increased contrast" : "") +
                                  (a.reduceTransparency ? ", opaque" : "");
        for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
            const Rgba disabled = Rgba::fromColor(p.color(QPalette::Disabled, role));
            EXPECT_GE(ThemeContrast::ratio(disabled, menu), ThemeContrast::disabledText) << where;
            // Enabled text stands out from disabled text as large text does from its background.
            EXPECT_GE(ThemeContrast::ratio(enabled, disabled), 1.8) << where;
            // Qt uses the Inactive group for windows without focus. It must equal the active text
            // colour, or enabled entries would look dimmed there.
            EXPECT_EQ(Rgba::fromColor(p.color(QPalette::Inactive, role)).toColor(), enabled.toColor()) << where;
        }
    }
}

}  // namespace
}  // namespace tonlark
