/*
 * Checks the colours and fonts the interface draws with, from the raw palette up to rendered
 * pixels. A table fixes the components of the palette's names for light and dark, with and without
 * increased contrast, and later tests compare other routes to a colour against that same palette:
 * Theme properties read from QML, the fader's own colour set, and a pixel of a rendered slider.
 * Appearance flags are the input throughout, and the scene tests change or read them through the
 * scene's appearance object. The last test covers the typeface and its sizes and weights.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "tests/support/QuickScene.h"
#include "ui/kit/FaderPalette.h"
#include "ui/kit/PercentVolumeSlider.h"
#include "ui/kit/StudioPalette.h"
#include "ui/kit/Theme.h"
#include "ui/kit/Typography.h"

#include <QFontInfo>

namespace tonlark {
namespace {

using Name = StudioPalette::Name;

struct PaletteRow {
    Name name;
    // Rows are filled by position, so this order must match the columns of the table. A colour
    // written with three numbers is opaque; a fourth number is its alpha.
    Rgba light, dark, lightContrast, darkContrast;
};

// Increased contrast changes accent and danger in both schemes and caution in the light scheme
// only. The other rows repeat their plain colours in the contrast columns, which pins that they do
// not react to it.
const PaletteRow paletteTable[] = {
    {Name::accent, {0.055, 0.514, 0.490}, {0.176, 0.831, 0.749}, {0.035, 0.388, 0.369}, {0.369, 0.918, 0.831}},
    {Name::accentBright, {0.085, 0.695, 0.650}, {0.365, 0.945, 0.855}, {0.085, 0.695, 0.650}, {0.365, 0.945, 0.855}},
    {Name::accentDeep, {0.035, 0.445, 0.430}, {0.075, 0.610, 0.565}, {0.035, 0.445, 0.430}, {0.075, 0.610, 0.565}},
    {Name::caution, {0.590, 0.305, 0.031}, {0.992, 0.686, 0.255}, {0.520, 0.270, 0.028}, {0.992, 0.686, 0.255}},
    {Name::cautionFill, {0.840, 0.435, 0.045, 0.28}, {0.984, 0.659, 0.243, 0.34}, {0.840, 0.435, 0.045, 0.28},
     {0.984, 0.659, 0.243, 0.34}},
    {Name::danger, {0.855, 0.205, 0.215}, {0.985, 0.445, 0.445}, {0.610, 0.145, 0.152}, {1.0, 0.620, 0.620}},
    {Name::idleFill, {0.46, 0.51, 0.55, 0.58}, {0.36, 0.41, 0.45, 0.72}, {0.46, 0.51, 0.55, 0.58}, {0.36, 0.41, 0.45, 0.72}},
    {Name::idleFillEnd, {0.58, 0.63, 0.67, 0.74}, {0.52, 0.58, 0.63, 0.82}, {0.58, 0.63, 0.67, 0.74},
     {0.52, 0.58, 0.63, 0.82}},
    {Name::trackFill, {0.875, 0.895, 0.905, 0.95}, {0.075, 0.090, 0.098, 0.92}, {0.875, 0.895, 0.905, 0.95},
     {0.075, 0.090, 0.098, 0.92}},
    {Name::trackStroke, {0, 0, 0, 0.09}, {1, 1, 1, 0.09}, {0, 0, 0, 0.09}, {1, 1, 1, 0.09}},
};

TEST(StudioPalette, EveryColourInEveryAppearance) {
    // Ties the table to the palette: a name added there without a row here stops the test before
    // the loop starts.
    ASSERT_EQ(std::size(paletteTable), StudioPalette::allNames.size());
    for (const auto& row : paletteTable) {
        SCOPED_TRACE(std::string(StudioPalette::nameText(row.name)));
        EXPECT_EQ(StudioPalette::components(row.name, false, false), row.light);
        EXPECT_EQ(StudioPalette::components(row.name, true, false), row.dark);
        EXPECT_EQ(StudioPalette::components(row.name, false, true), row.lightContrast);
        EXPECT_EQ(StudioPalette::components(row.name, true, true), row.darkContrast);
        // Reduced transparency is no input of the palette.
        EXPECT_EQ(StudioPalette::components(row.name, AppearanceFlags{true, false, true}), row.dark);
    }
}

TEST(StudioPalette, CautionFillIsItsOwnColourInTheDark) {
    const Rgba fill = StudioPalette::components(Name::cautionFill, true, false);
    const Rgba caution = StudioPalette::components(Name::caution, true, false);
    // In the dark the two differ only slightly, red 0.984 against 0.992 and green 0.659 against
    // 0.686, so reusing caution for the fill would be easy to miss by eye.
    EXPECT_NE(fill.r, caution.r);
    EXPECT_NE(fill.g, caution.g);
    const Rgba lightFill = StudioPalette::components(Name::cautionFill, false, false);
    const Rgba lightCaution = StudioPalette::components(Name::caution, false, false);
    // The muted fader's light fill keeps the bright orange; caution itself is dark enough for text.
    EXPECT_EQ((Rgba{lightFill.r, lightFill.g, lightFill.b, 1}), (Rgba{0.840, 0.435, 0.045}));
    EXPECT_LT(lightCaution.r, lightFill.r);
}

TEST(SystemColors, TextLevelsFollowTheSchemeAndContrast) {
    const AppearanceFlags light{}, dark{true}, lightContrast{false, true}, darkContrast{true, true};
    EXPECT_EQ(SystemColors::primary(light), Rgba::black(0.85));
    EXPECT_EQ(SystemColors::primary(dark), Rgba::white(0.85));
    EXPECT_EQ(SystemColors::primary(lightContrast), Rgba::black(1));
    EXPECT_EQ(SystemColors::primary(darkContrast), Rgba::white(1));
    // The levels are told apart by alpha alone here, and the order must be strict in each of the
    // four appearances; two equal levels would fail.
    for (const auto& a : {light, dark, lightContrast, darkContrast}) {
        EXPECT_GT(SystemColors::primary(a).a, SystemColors::secondary(a).a);
        EXPECT_GT(SystemColors::secondary(a).a, SystemColors::tertiary(a).a);
    }
    EXPECT_GT(SystemColors::secondary(darkContrast).a, SystemColors::secondary(dark).a);
}

// The view form (Theme) and the drawing form (StudioPalette) of a name resolve alike, and the view
// form follows an appearance change at once.
TEST(Theme, ViewsReadThePaletteOfTheCurrentAppearance) {
    test::QuickScene scene;
    auto* root = scene.load(R"(
Item {
    property color accent: Theme.accent
    property color accentBright: Theme.accentBright
    property color caution: Theme.caution
    property color danger: Theme.danger
    property color faded: Theme.alpha(Theme.accent, 0.12)
    property bool dark: Theme.dark
}
)");
    ASSERT_NE(root, nullptr);
    const std::pair<const char*, Name> names[] = {
        {"accent", Name::accent}, {"accentBright", Name::accentBright}, {"caution", Name::caution}, {"danger", Name::danger}};
    for (const AppearanceFlags flags : {AppearanceFlags{}, AppearanceFlags{true}, AppearanceFlags{false, true},
                                        AppearanceFlags{true, true}}) {
        // The same loaded item is kept for all four appearances, so each pass also proves that the
        // QML bindings are evaluated again after a change, not just on loading.
        scene.appearance().setFlags(flags);
        EXPECT_EQ(root->property("dark").toBool(), flags.dark);
        for (const auto& [property, name] : names) {
            SCOPED_TRACE(property);
            EXPECT_EQ(root->property(property).value<QColor>(), StudioPalette::color(name, flags));
        }
        // The tolerance is 0: fading in QML and fading in C++ must give the same colour, alpha
        // included.
        EXPECT_TRUE(test::colorNear(root->property("faded").value<QColor>(),
                                    StudioPalette::accent(flags).at(0.12).toColor(), 0));
    }
}

TEST(Theme, FollowsTheAppearanceItIsPointedAt) {
    Theme theme;
    Appearance dark({true, false, false});
    // The spy is attached before the first setAppearance, because that call itself must emit
    // changed once. Changing the contrast of the appearance already set then brings the count to
    // 2.
    QSignalSpy changes(&theme, &Theme::changed);
    theme.setAppearance(&dark);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(theme.accent(), StudioPalette::color(Name::accent, {true}));
    dark.setIncreasedContrast(true);
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(theme.accent(), StudioPalette::color(Name::accent, {true, true}));
    // The appearance is declared after the theme and so is destroyed before it; by then the theme
    // no longer points to it.
    theme.setAppearance(nullptr);  // back to its own light appearance
    EXPECT_FALSE(theme.dark());
}

TEST(FaderPalette, TheFadersDrawInThePaletteOfTheTheme) {
    const AppearanceFlags dark{true};
    const auto c = fader::paletteColors(dark);
    EXPECT_EQ(c.accent, StudioPalette::color(Name::accent, dark));
    EXPECT_EQ(c.accentBright, StudioPalette::color(Name::accentBright, dark));
    EXPECT_EQ(c.accentDeep, StudioPalette::color(Name::accentDeep, dark));
    EXPECT_EQ(c.caution, StudioPalette::color(Name::caution, dark));
    EXPECT_EQ(c.cautionFill, StudioPalette::color(Name::cautionFill, dark));
    EXPECT_EQ(c.idleFill, StudioPalette::color(Name::idleFill, dark));
    EXPECT_EQ(c.idleFillEnd, StudioPalette::color(Name::idleFillEnd, dark));
    EXPECT_EQ(c.trackFill, StudioPalette::color(Name::trackFill, dark));
    EXPECT_EQ(c.trackStroke, StudioPalette::color(Name::trackStroke, dark));
    // The two label colours come from the system text levels, not from a palette name.
    EXPECT_EQ(c.label, SystemColors::primary(dark).toColor());
    EXPECT_EQ(c.tertiaryLabel, SystemColors::tertiary(dark).toColor());

    test::QuickScene scene(dark);
    auto* root = scene.load("PercentVolumeSlider { width: 200; value: 0.5; label: \"Volume\" }");
    auto* fader = qobject_cast<PercentVolumeSlider*>(root);
    ASSERT_NE(fader, nullptr);
    // Pointer equality matters: the slider must share the scene's appearance object, since a copy
    // would not follow later changes.
    EXPECT_EQ(fader->appearance(), &scene.appearance());
    // The track in the dark scheme is the dark track fill over the window.
    const QColor track = scene.pixel({150, root->height() / 2});
    // The dark track has alpha 0.92, so the white window shows through a little: red is 0.075 *
    // 0.92 + 0.08 = 0.149, about 38 of 255. At x 150 the sample is well to the right of the knob,
    // which stands at the middle of the 200 wide slider.
    EXPECT_TRUE(test::colorNear(track, test::over(StudioPalette::color(Name::trackFill, dark), Qt::white), 3));
}

TEST(Typography, OneFaceInTheTextStylesOfTheInterface) {
    using S = Typography::TextStyle;
    // The project installs the face (scripts/setup.sh); without it the desktop's font stands in.
    ASSERT_TRUE(Typography::preferredFaceAvailable());
    EXPECT_EQ(Typography::family(), QStringLiteral("Inter"));
    for (int weight : {QFont::Normal, QFont::Medium, QFont::DemiBold, QFont::Bold}) {
        const QFont f = Typography::font(S::body, weight);
        // QFont holds only what was asked for, while QFontInfo tells what the font system matched.
        // A missing weight would therefore show up here and not in the QFont.
        const QFontInfo info(f);
        EXPECT_EQ(info.family(), QStringLiteral("Inter"));
        EXPECT_EQ(info.weight(), weight);
    }
    EXPECT_EQ(Typography::font(S::caption2).pixelSize(), 10);
    EXPECT_EQ(Typography::font(S::callout).pixelSize(), 12);
    EXPECT_EQ(Typography::font(S::body).pixelSize(), 13);
    // Without a weight argument the style decides, so headline is DemiBold and caption Normal; an
    // explicit weight wins over the style.
    EXPECT_EQ(Typography::font(S::headline).weight(), QFont::DemiBold);
    EXPECT_EQ(Typography::font(S::caption).weight(), QFont::Normal);
    EXPECT_EQ(Typography::font(S::caption, QFont::Medium).weight(), QFont::Medium);
}

}  // namespace
}  // namespace tonlark
