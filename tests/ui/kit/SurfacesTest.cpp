/*
 * Checks the kit's painted surfaces and buttons at three levels. Table tests call the static
 * style() functions with appearance flags and interaction states and compare the returned colours
 * and sizes with fixed rows. Painting tests render one item into an image with paintOver and
 * sample pixels at chosen points. Scene tests load QML into a QuickScene, drive it by pointer or
 * by property, and read back item state, label properties and pixels. Many expected colours are
 * built from StudioPalette and SystemColors, so a changed palette value moves both sides of those
 * comparisons, while the literal colours stay fixed.
 */
#include <gtest/gtest.h>

#include "tests/ui/kit/KitTesting.h"
#include "ui/kit/KitPainting.h"
#include "ui/kit/StudioCanvasBackground.h"
#include "ui/kit/StudioPalette.h"
#include "ui/kit/StudioPrimaryButtonStyle.h"
#include "ui/kit/StudioSecondaryButtonStyle.h"
#include "ui/kit/TonlarkHoverRowModifier.h"
#include "ui/kit/TonlarkSurfaceModifier.h"

namespace tonlark {
namespace {

using test::boxPixel;
using test::colorNear;
using test::on;
using test::paintOver;

// The braces are positional: dark, increased contrast, reduced transparency. Reordering the fields
// of AppearanceFlags would still compile, but the tables below would then test other appearances
// than their names say.
const AppearanceFlags light{}, dark{true}, lightContrast{false, true}, darkContrast{true, true},
    lightReduced{false, false, true}, darkReduced{true, false, true};

// Resolves the primary colour for the given flags before applying the opacity, so an expected
// value follows the appearance of its row.
Rgba primaryAt(const AppearanceFlags& a, double o) { return SystemColors::primary(a).at(o); }

TEST(StudioCanvasBackground, BaseAndGlowByAppearance) {
    struct Case {
        AppearanceFlags a;
        Rgba base;
        bool glow;
        Rgba glowColor;
    };
    // Either increased contrast or reduced transparency is enough to drop the glow, while the base
    // depends on dark alone: lightContrast keeps the light base and darkReduced the dark one.
    const Case cases[] = {
        {light, {0.949, 0.96, 0.966}, true, StudioPalette::accent(light).at(0.055)},
        {dark, {0.086, 0.098, 0.106}, true, StudioPalette::accent(dark).at(0.085)},
        {lightContrast, {0.949, 0.96, 0.966}, false, {}},
        {darkReduced, {0.086, 0.098, 0.106}, false, {}},
    };
    for (const auto& c : cases) {
        const auto s = StudioCanvasBackground::style(c.a);
        EXPECT_EQ(s.base, c.base);
        EXPECT_EQ(s.glow, c.glow);
        // Rows without a glow leave glowColor empty, so it is compared just where a glow is
        // expected.
        if (c.glow) {
            EXPECT_EQ(s.glowColor, c.glowColor);
        }
        // The radii are expected in the rows without a glow too, so they do not depend on the
        // appearance.
        EXPECT_EQ(s.glowStartRadius, 10);
        EXPECT_EQ(s.glowEndRadius, 340);
    }
}

TEST(StudioCanvasBackground, GlowsFromTheTopCentreOnly) {
    for (const AppearanceFlags a : {light, dark, lightContrast, darkReduced}) {
        // Declared before the canvas because the canvas is given its address: locals are destroyed
        // in reverse order, so the appearance outlives the item that points to it.
        Appearance appearance(a);
        StudioCanvasBackground canvas;
        canvas.setAppearance(&appearance);
        // The size decides what the two samples prove. From the top centre at (200, 0), the point
        // (2, 298) is about 358 away, past the end radius of 340, and (200, 2) is 2 away, within
        // the start radius of 10. A clearly smaller canvas would pull the corner into the glow.
        canvas.setSize({400, 300});
        const QImage image = paintOver(canvas);
        const auto s = StudioCanvasBackground::style(a);
        // Beyond the glow's end radius only the base shows.
        EXPECT_TRUE(colorNear(boxPixel(image, canvas, 2, 298), s.base.toColor()));
        // Inside its start radius the glow's full colour lies on the base.
        const QColor top = boxPixel(image, canvas, 200, 2);
        EXPECT_TRUE(colorNear(top, s.glow ? on(s.glowColor, s.base.toColor()) : s.base.toColor()));
    }
}

// One row of the surface table. The border is compared as a whole list, so both the number and the
// order of its colours count: three for an elevated surface, two for a flat one, and two equal
// ones under increased contrast.
struct SurfaceCase {
    AppearanceFlags a;
    bool elevated;
    Rgba fill;
    std::vector<Rgba> border;
    qreal width;
    Rgba shadow;
    qreal shadowRadius;
};

TEST(TonlarkSurfaceModifier, FillBorderAndShadowByAppearance) {
    // The fills in the reduced and contrast rows are looked up with the plain light or dark flags,
    // although style() is called with the full ones. The rows therefore also require that the
    // extra flag does not alter that system colour. The contrast borders are looked up with the
    // full flags.
    const SurfaceCase cases[] = {
        {light, true, Rgba::white(), {Rgba::white(0.95), Rgba::black(0.07), Rgba::black(0.11)}, 0.85, Rgba::black(0.065), 6},
        {light, false, {0.906, 0.924, 0.933}, {Rgba::black(0.10), Rgba::white(0.75)}, 0.85, Rgba::clear(), 0},
        {dark, true, {0.125, 0.141, 0.151}, {Rgba::white(0.14), Rgba::white(0.06), Rgba::black(0.28)}, 0.85, Rgba::black(0.32), 6},
        {dark, false, {0.064, 0.076, 0.084}, {Rgba::black(0.28), Rgba::white(0.06)}, 0.85, Rgba::clear(), 0},
        // Reduced transparency changes only the fill.
        {lightReduced, true, SystemColors::controlBackground(light), {Rgba::white(0.95), Rgba::black(0.07), Rgba::black(0.11)}, 0.85, Rgba::black(0.065), 6},
        {darkReduced, false, SystemColors::underPageBackground(dark), {Rgba::black(0.28), Rgba::white(0.06)}, 0.85, Rgba::clear(), 0},
        // Increased contrast changes the fill and the border, not the shadow.
        {lightContrast, true, SystemColors::controlBackground(light), {primaryAt(lightContrast, 0.30), primaryAt(lightContrast, 0.30)}, 1, Rgba::black(0.065), 6},
        {darkContrast, false, SystemColors::underPageBackground(dark), {primaryAt(darkContrast, 0.36), primaryAt(darkContrast, 0.36)}, 1, Rgba::clear(), 0},
    };
    for (const auto& c : cases) {
        // The rows share the same EXPECT lines, so this trace is what tells which row failed.
        SCOPED_TRACE(testing::Message() << "dark " << c.a.dark << " contrast " << c.a.increasedContrast << " reduced "
                                        << c.a.reduceTransparency << " elevated " << c.elevated);
        const auto s = TonlarkSurfaceModifier::style(c.a, c.elevated);
        EXPECT_EQ(s.fill, c.fill);
        EXPECT_EQ(s.border, c.border);
        EXPECT_EQ(s.borderWidth, c.width);
        EXPECT_EQ(s.shadowColor, c.shadow);
        EXPECT_EQ(s.shadowRadius, c.shadowRadius);
        // Derived from the elevated flag instead of a table column: the shadow drops by 2 when
        // raised, and a flat surface has no offset to go with its clear shadow.
        EXPECT_EQ(s.shadowOffset, c.elevated ? QPointF(0, 2) : QPointF(0, 0));
    }
}

TEST(TonlarkSurfaceModifier, AnElevatedSurfaceCastsAShadowBelowItAndAFlatOneNone) {
    // Dark is needed for the threshold below. Its shadow, black at 0.32, can darken the grey of
    // 128 by up to about 41, whereas the light one at 0.065 could reach only about 8 and would
    // miss the required 10.
    Appearance appearance(dark);
    // A mid grey lets a black shadow show as a drop in the red channel, which a black backdrop
    // would hide.
    const QColor backdrop(128, 128, 128);
    for (bool elevated : {true, false}) {
        TonlarkSurfaceModifier surface;
        surface.setAppearance(&appearance);
        surface.setElevated(elevated);
        surface.setCornerRadius(13);
        surface.setSize({120, 60});
        const QImage image = paintOver(surface, backdrop);
        const auto s = TonlarkSurfaceModifier::style(dark, elevated);
        EXPECT_TRUE(colorNear(boxPixel(image, surface, 60, 30), s.fill.toColor()));
        const QColor below = boxPixel(image, surface, 60, 62);   // 2 below the bottom edge
        // Three above the top edge is still within the shadow radius of 6, but the downward offset
        // moves the shadow away from this side, so it must stay lighter than the sample below.
        const QColor above = boxPixel(image, surface, 60, -3);
        if (elevated) {
            EXPECT_LT(below.red(), backdrop.red() - 10);  // offset 2 down: clearly darker below
            EXPECT_LT(below.red(), above.red());
        } else {
            // With a clear shadow the backdrop must come through unchanged on both sides, which
            // also shows that a flat surface paints nothing at these points outside its box.
            EXPECT_TRUE(colorNear(below, backdrop));
            EXPECT_TRUE(colorNear(above, backdrop));
        }
    }
}

TEST(TonlarkSurfaceModifier, IncreasedContrastDrawsAStrongerBorder) {
    // Paints an elevated surface and returns the pixel at x 0, halfway down the left edge. At y 30
    // of 60 it is well away from the corners of radius 4, so the straight part of the border is
    // measured.
    auto leftEdge = [](const AppearanceFlags& a) {
        Appearance appearance(a);
        TonlarkSurfaceModifier surface;
        surface.setAppearance(&appearance);
        surface.setElevated(true);
        surface.setCornerRadius(4);
        surface.setSize({100, 60});
        return boxPixel(paintOver(surface), surface, 0, 30);
    };
    // Contrast: primary at 0.30 over white, a full pixel wide.
    EXPECT_TRUE(colorNear(leftEdge(lightContrast), test::over(primaryAt(lightContrast, 0.30).toColor(), Qt::white), 3));
    // The normal border stays faint: even its darkest colour, black at 0.11, leaves 255 * 0.89,
    // about 227, over white. A result of 225 or less would mean a heavier line than the light
    // style describes.
    EXPECT_GT(leftEdge(light).red(), 225);
}

TEST(TonlarkHoverRowModifier, SelectionWinsOverHover) {
    struct Case {
        AppearanceFlags a;
        bool selected, hovered, bar;
        Rgba background;
        bool showsBar, showsBorder;
    };
    const Rgba accentLight = StudioPalette::accent(light), accentDark = StudioPalette::accent(dark);
    // The fourth row is both selected and hovered and expects the accent background, not the
    // primary hover tint. The bar needs both the request and the selection: the first two rows ask
    // for it unselected and get none, and the last is selected without asking and gets just the
    // border.
    const Case cases[] = {
        {light, false, false, true, Rgba::clear(), false, false},
        {light, false, true, true, primaryAt(light, 0.045), false, false},
        {dark, false, true, false, primaryAt(dark, 0.065), false, false},
        {light, true, true, true, accentLight.at(0.10), true, true},
        {dark, true, false, false, accentDark.at(0.16), false, true},
    };
    for (const auto& c : cases) {
        const auto s = TonlarkHoverRowModifier::style(c.a, c.selected, c.hovered, c.bar);
        EXPECT_EQ(s.background, c.background);
        EXPECT_EQ(s.accentBar, c.showsBar);
        EXPECT_EQ(s.border, c.showsBorder);
        // Border and bar colours are filled in for unselected rows as well, where the two flags
        // say that neither is drawn. They are therefore checked in each row.
        EXPECT_EQ(s.borderColor, StudioPalette::accent(c.a).at(c.a.dark ? 0.42 : 0.30));
        EXPECT_EQ(s.borderWidth, 0.9);
        EXPECT_EQ(s.barColor, StudioPalette::accent(c.a));
    }
}

TEST(TonlarkHoverRowModifier, TheAccentBarSitsAtTheLeadingEdge) {
    const QRectF row(0, 0, 200, 40);
    // The bar is 3 wide, set in by 3 from the leading edge, and leaves 8 above and below, so 24 of
    // the 40 remain. Mirrored, its left side is at 200 - 3 - 3 = 194.
    EXPECT_EQ(TonlarkHoverRowModifier::accentBarRect(row, false), QRectF(3, 8, 3, 24));
    EXPECT_EQ(TonlarkHoverRowModifier::accentBarRect(row, true), QRectF(194, 8, 3, 24));

    Appearance appearance(light);
    for (bool mirrored : {false, true}) {
        TonlarkHoverRowModifier r;
        r.setAppearance(&appearance);
        r.setSize({200, 40});
        r.setCornerRadius(8);
        r.setSelected(true);
        r.setShowsAccentBar(true);
        r.setMirrored(mirrored);
        const QImage image = paintOver(r);
        const QColor accent = StudioPalette::accent(light).toColor();
        const QColor tint = on(StudioPalette::accent(light).at(0.10), Qt::white);
        // 4.5 and 195.5 are the middles of the two bar positions, 3 to 6 and 194 to 197. Sampling
        // the opposite side as well catches a bar that is drawn twice or not moved.
        EXPECT_TRUE(colorNear(boxPixel(image, r, mirrored ? 195.5 : 4.5, 20), accent));
        EXPECT_TRUE(colorNear(boxPixel(image, r, mirrored ? 4.5 : 195.5, 20), tint));
        EXPECT_TRUE(colorNear(boxPixel(image, r, 100, 20), tint));
    }
}

// One row of the primary button table. Without a gradient, fillTop holds the plain fill, so it is
// compared in both cases.
struct PrimaryCase {
    AppearanceFlags a;
    bool enabled, hovered, pressed;
    Rgba label;
    bool gradient;
    Rgba fillTop;
    bool highlight;
    Rgba highlightTop;
    Rgba shadow;
    qreal shadowRadius;
    QPointF shadowOffset;
    double brightness, scale;
};

TEST(StudioPrimaryButtonStyle, StatesByAppearance) {
    const Rgba accentL = StudioPalette::accent(light), accentD = StudioPalette::accent(dark);
    // Press takes precedence over hover: the third row has both, and its brightness is -0.05, not
    // the 0.04 of the hovered row above it. Pressing also pulls the shadow in, from radius 4 and
    // offset 1.5 to radius 1 and no offset, and shrinks the button to 0.985.
    const PrimaryCase cases[] = {
        {light, true, false, false, Rgba::white(), true, {0.08, 0.61, 0.57}, true, Rgba::white(0.28), accentL.at(0.22), 4, {0, 1.5}, 0, 1},
        {dark, true, true, false, Rgba::black(0.88), true, {0.17, 0.78, 0.71}, true, Rgba::white(0.42), accentD.at(0.30), 4, {0, 1.5}, 0.04, 1},
        {dark, true, true, true, Rgba::black(0.88), true, {0.17, 0.78, 0.71}, true, Rgba::white(0.42), accentD.at(0.30), 1, {0, 0}, -0.05, 0.985},
        // Disabled: a plain faint fill, no highlight, no shadow, and hover does not brighten it.
        {light, false, true, false, SystemColors::secondary(light), false, primaryAt(light, 0.08), false, Rgba::white(0.42), Rgba::clear(), 4, {0, 1.5}, 0, 1},
    };
    for (const auto& c : cases) {
        const auto s = StudioPrimaryButtonStyle::style(c.a, c.enabled, c.hovered, c.pressed);
        EXPECT_EQ(s.label, c.label);
        EXPECT_EQ(s.gradientFill, c.gradient);
        EXPECT_EQ(s.fillTop, c.fillTop);
        EXPECT_EQ(s.highlight, c.highlight);
        // The highlight colour is compared just where a highlight is drawn, so the value in the
        // disabled row has no effect.
        if (c.highlight) {
            EXPECT_EQ(s.highlightTop, c.highlightTop);
        }
        EXPECT_EQ(s.shadowColor, c.shadow);
        EXPECT_EQ(s.shadowRadius, c.shadowRadius);
        EXPECT_EQ(s.shadowOffset, c.shadowOffset);
        EXPECT_DOUBLE_EQ(s.brightness, c.brightness);
        EXPECT_DOUBLE_EQ(s.scale, c.scale);
    }
    // The table holds just the top of the gradient, so the bottom colours are checked here. The
    // parentheses around the braced values are needed because the preprocessor would otherwise
    // split the macro arguments at their commas.
    EXPECT_EQ(StudioPrimaryButtonStyle::style(light, true, false, false).fillBottom, (Rgba{0.04, 0.47, 0.45}));
    EXPECT_EQ(StudioPrimaryButtonStyle::style(dark, true, false, false).fillBottom, (Rgba{0.09, 0.62, 0.57}));
    const auto compact = StudioPrimaryButtonStyle::metrics(true), regular = StudioPrimaryButtonStyle::metrics(false);
    EXPECT_EQ(compact.textStyle, Typography::TextStyle::caption);
    EXPECT_EQ(regular.textStyle, Typography::TextStyle::callout);
    EXPECT_EQ((std::array{compact.paddingH, compact.paddingV, compact.cornerRadius}), (std::array<qreal, 3>{10, 5, 7}));
    EXPECT_EQ((std::array{regular.paddingH, regular.paddingV, regular.cornerRadius}), (std::array<qreal, 3>{14, 7, 8}));
}

TEST(StudioSecondaryButtonStyle, TintOrNeutralByAppearanceAndHover) {
    // The dark caution colour also serves in the light rows. The tint comes from the caller and
    // must pass through as given, with the appearance choosing just the opacities.
    const Rgba tint = StudioPalette::caution(dark);
    struct Case {
        AppearanceFlags a;
        bool enabled, hovered, pressed;
        std::optional<Rgba> tint;
        Rgba label, fill, border;
        double opacity;
    };
    // Hover deepens the fill and leaves the border: a tinted fill goes from 0.12 to 0.18 in light
    // and from 0.20 to 0.28 in dark. Pressing without hover keeps the resting fill of 0.20 and
    // shows through the opacity of 0.85 instead.
    const Case cases[] = {
        {light, true, false, false, std::nullopt, SystemColors::primary(light), primaryAt(light, 0.055), primaryAt(light, 0.11), 1},
        {light, true, true, false, std::nullopt, SystemColors::primary(light), primaryAt(light, 0.085), primaryAt(light, 0.11), 1},
        {dark, true, true, false, std::nullopt, SystemColors::primary(dark), primaryAt(dark, 0.13), primaryAt(dark, 0.14), 1},
        {dark, true, false, true, tint, tint, tint.at(0.20), tint.at(0.50), 0.85},
        {dark, true, true, false, tint, tint, tint.at(0.28), tint.at(0.50), 1},
        {light, true, true, false, tint, tint, tint.at(0.18), tint.at(0.38), 1},
        {light, true, false, false, tint, tint, tint.at(0.12), tint.at(0.38), 1},
        // Disabled changes the label only.
        {light, false, false, false, tint, SystemColors::secondary(light).at(0.55), tint.at(0.12), tint.at(0.38), 1},
    };
    for (const auto& c : cases) {
        const auto s = StudioSecondaryButtonStyle::style(c.a, c.enabled, c.hovered, c.pressed, c.tint);
        EXPECT_EQ(s.label, c.label);
        EXPECT_EQ(s.fill, c.fill);
        EXPECT_EQ(s.border, c.border);
        EXPECT_EQ(s.borderWidth, 0.75);
        EXPECT_DOUBLE_EQ(s.opacity, c.opacity);
    }
    const auto compact = StudioSecondaryButtonStyle::metrics(true), regular = StudioSecondaryButtonStyle::metrics(false);
    EXPECT_EQ((std::array{compact.paddingH, compact.paddingV, compact.cornerRadius}), (std::array<qreal, 3>{9, 5, 7}));
    EXPECT_EQ((std::array{regular.paddingH, regular.paddingV, regular.cornerRadius}), (std::array<qreal, 3>{12, 6.5, 8}));
}

// The views: hover and press reach the painted backgrounds through the pointer.
TEST(HoverRow, FollowsThePointerAndTheLayoutDirection) {
    test::QuickScene scene(light);
    auto* root = scene.load(R"(
Item {
    width: 240; height: 100
    HoverRow { objectName: "row"; x: 20; y: 10; width: 200; height: 40 }
    HoverRow { objectName: "mirrored"; x: 20; y: 55; width: 200; height: 40; isSelected: true
               showsAccentBar: true; LayoutMirroring.enabled: true }
}
)");
    ASSERT_NE(root, nullptr);
    auto* row = scene.find("row");
    // Both rows contain a background with this object name, so the search starts at the row, not
    // at the root.
    auto* background = row->findChild<TonlarkHoverRowModifier*>("hoverRowBackground");
    ASSERT_NE(background, nullptr);
    const QPointF centre = test::QuickScene::centre(row);
    // An idle row is clear, so the white behind it shows. This reading gives the hover check below
    // its starting point.
    EXPECT_TRUE(colorNear(scene.pixel(centre), Qt::white));
    scene.hover(centre);
    EXPECT_TRUE(background->isHovered());
    EXPECT_TRUE(colorNear(scene.pixel(centre), on(primaryAt(light, 0.045), Qt::white)));
    // The point (5, 5) is left of and above both rows, so moving there ends the hover without
    // starting another.
    scene.hover({5, 5});
    EXPECT_FALSE(background->isHovered());
    EXPECT_TRUE(colorNear(scene.pixel(centre), Qt::white));

    auto* mirrored = scene.find("mirrored")->findChild<TonlarkHoverRowModifier*>("hoverRowBackground");
    ASSERT_NE(mirrored, nullptr);
    EXPECT_TRUE(mirrored->mirrored());
    // The mirrored row sits at (20, 55), so the middle of its bar, 195.5 across and 20 down in the
    // row, is at (215.5, 75) in the scene.
    EXPECT_TRUE(colorNear(scene.pixel({20 + 195.5, 55 + 20}), StudioPalette::accent(light).toColor()));
}

TEST(StudioPrimaryButton, PressShrinksAndReleaseRestoresTheHover) {
    test::QuickScene scene(dark);
    auto* root = scene.load(R"(
Item {
    width: 200; height: 80
    StudioPrimaryButton { objectName: "button"; x: 20; y: 20; text: "Continue" }
    StudioPrimaryButton { objectName: "disabled"; x: 120; y: 20; text: "Off"; enabled: false }
}
)");
    ASSERT_NE(root, nullptr);
    auto* button = scene.find("button");
    auto* style = button->findChild<StudioPrimaryButtonStyle*>("buttonBackground");
    auto* label = button->findChild<QQuickItem*>("label");
    ASSERT_TRUE(style && label);
    // Read before the pointer arrives, while the label still has its plain colour. After the hover
    // it is brightened, as the last label check of this button expects.
    EXPECT_TRUE(colorNear(label->property("color").value<QColor>(), Rgba::black(0.88).toColor(), 1));
    EXPECT_EQ(label->property("font").value<QFont>().pixelSize(), 12);  // callout
    EXPECT_EQ(label->property("font").value<QFont>().weight(), QFont::DemiBold);
    // The difference is the vertical padding of the regular size, 7 above and 7 below.
    EXPECT_NEAR(button->implicitHeight() - label->implicitHeight(), 14, 0.01);

    const QPointF centre = test::QuickScene::centre(button);
    // The hover comes before the press so that the release has a hovered state to return to.
    scene.hover(centre);
    EXPECT_TRUE(style->isHovered());
    scene.press(centre);
    EXPECT_TRUE(style->isPressed());
    EXPECT_DOUBLE_EQ(button->scale(), 0.985);
    scene.release(centre);
    EXPECT_FALSE(style->isPressed());
    EXPECT_DOUBLE_EQ(button->scale(), 1.0);
    EXPECT_TRUE(style->isHovered());
    EXPECT_TRUE(colorNear(label->property("color").value<QColor>(), KitPainting::brightened(Rgba::black(0.88), 0.04).toColor(), 1));

    auto* disabled = scene.find("disabled");
    auto* disabledLabel = disabled->findChild<QQuickItem*>("label");
    EXPECT_TRUE(colorNear(disabledLabel->property("color").value<QColor>(), SystemColors::secondary(dark).toColor(), 1));
    // Three from the left edge falls inside the horizontal padding of 14, clear of the text, and
    // half the height keeps away from the rounded corners.
    const QColor fill = scene.pixel(test::QuickScene::scenePos(disabled, {3, disabled->height() / 2}));
    EXPECT_TRUE(colorNear(fill, on(primaryAt(dark, 0.08), Qt::white), 3));
}

TEST(StudioSecondaryButton, PressedIsSlightlyTransparentAndTintColoursTheLabel) {
    test::QuickScene scene(light);
    auto* root = scene.load(R"(
StudioSecondaryButton { objectName: "button"; text: "Remove"; compact: true; tintColor: Theme.danger }
)");
    ASSERT_NE(root, nullptr);
    auto* label = root->findChild<QQuickItem*>("label");
    // Links the two sides: Theme.danger in QML must give the same colour as StudioPalette::danger
    // in C++.
    EXPECT_TRUE(colorNear(label->property("color").value<QColor>(), StudioPalette::danger(light).toColor(), 1));
    EXPECT_EQ(label->property("font").value<QFont>().weight(), QFont::Medium);
    // The difference is the horizontal padding of the compact size, 9 on each side.
    EXPECT_NEAR(root->implicitWidth() - label->implicitWidth(), 18, 0.01);
    // Sets the pressed state directly, without a pointer, so hover plays no part in the opacity.
    root->setProperty("down", true);
    EXPECT_DOUBLE_EQ(root->opacity(), 0.85);
    // An empty QVariant means no tint, and the label must fall back to the primary colour while
    // the button is still down.
    root->setProperty("tintColor", QVariant());
    EXPECT_TRUE(colorNear(label->property("color").value<QColor>(), SystemColors::primary(light).toColor(), 1));
}

}  // namespace
}  // namespace tonlark
