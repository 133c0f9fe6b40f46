/*
 * Checks the kit's badge, card, section heading, mute button and info popover. Style and
 * visibility rules are called directly and compared with literal values. QML snippets are then
 * loaded into a scene, where items are looked up by objectName and their geometry, properties and
 * pixels are read. Several steps act on a live scene with clicks, property writes or a scheme
 * change, so the order of statements within those tests matters.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "tests/ui/kit/KitTesting.h"
#include "ui/kit/SettingsCard.h"
#include "ui/kit/StatusBadge.h"
#include "ui/kit/StudioPalette.h"
#include "ui/kit/TonlarkSurfaceModifier.h"

namespace tonlark {
namespace {

using test::colorNear;
using test::on;
using test::QuickScene;
using Tone = StatusBadge::Tone;

const AppearanceFlags light{}, dark{true};

// The scheme's primary colour at opacity o. It gives the neutral fills and borders below, which
// must change with the scheme as the text does.
Rgba primaryAt(const AppearanceFlags& a, double o) { return SystemColors::primary(a).at(o); }

TEST(StatusBadge, ToneColoursAndFills) {
    struct Case {
        Tone tone;
        AppearanceFlags a;
        Rgba color, fill;
    };
    // Live, caution and peak tint the fill with their own colour. Saved and neutral share the
    // secondary text colour and a primary fill, so only the fill's opacity tells them apart: 0.08
    // against 0.07 in the dark, 0.055 against 0.05 in the light. For each tone the dark fill is
    // the stronger one.
    const Case cases[] = {
        {Tone::live, dark, StudioPalette::accent(dark), StudioPalette::accent(dark).at(0.18)},
        {Tone::live, light, StudioPalette::accent(light), StudioPalette::accent(light).at(0.12)},
        {Tone::saved, dark, SystemColors::secondary(dark), primaryAt(dark, 0.08)},
        {Tone::saved, light, SystemColors::secondary(light), primaryAt(light, 0.055)},
        {Tone::caution, dark, StudioPalette::caution(dark), StudioPalette::caution(dark).at(0.20)},
        {Tone::caution, light, StudioPalette::caution(light), StudioPalette::caution(light).at(0.14)},
        {Tone::peak, dark, StudioPalette::danger(dark), StudioPalette::danger(dark).at(0.22)},
        {Tone::peak, light, StudioPalette::danger(light), StudioPalette::danger(light).at(0.14)},
        {Tone::neutral, dark, SystemColors::secondary(dark), primaryAt(dark, 0.07)},
        {Tone::neutral, light, SystemColors::secondary(light), primaryAt(light, 0.05)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StatusBadge::toneColor(c.tone, c.a), c.color) << int(c.tone) << " dark " << c.a.dark;
        EXPECT_EQ(StatusBadge::fill(c.tone, c.a), c.fill) << int(c.tone) << " dark " << c.a.dark;
    }
    // The arguments are whether a dot is wanted and whether there is an icon. The dot wins when
    // both are given, so a badge has at most one leading mark.
    EXPECT_EQ(StatusBadge::leading(true, true), StatusBadge::Leading::dot);
    EXPECT_EQ(StatusBadge::leading(true, false), StatusBadge::Leading::dot);
    EXPECT_EQ(StatusBadge::leading(false, true), StatusBadge::Leading::icon);
    EXPECT_EQ(StatusBadge::leading(false, false), StatusBadge::Leading::none);
}

TEST(StatusBadge, TheViewsToneNamesMatchTheRules) {
    QuickScene scene(dark);
    auto* root = scene.load(R"(
Row {
    StatusBadge { objectName: "live"; text: "Live"; tone: StatusBadge.Live }
    StatusBadge { objectName: "saved"; text: "Saved"; tone: StatusBadge.Saved }
    StatusBadge { objectName: "caution"; text: "Paused"; tone: StatusBadge.Caution }
    StatusBadge { objectName: "peak"; text: "Peak"; tone: StatusBadge.Peak }
    StatusBadge { objectName: "neutral"; text: "Monitor only"; tone: StatusBadge.Neutral }
}
)");
    ASSERT_NE(root, nullptr);
    // Pairs each QML enum name with the C++ tone it must stand for. The two sets are spelled
    // differently and are compared as integers, so a value added or moved in one of them shows up
    // here.
    const std::pair<const char*, Tone> tones[] = {
        {"live", Tone::live}, {"saved", Tone::saved}, {"caution", Tone::caution}, {"peak", Tone::peak}, {"neutral", Tone::neutral}};
    for (const auto& [name, tone] : tones) {
        auto* badge = scene.find(QString::fromLatin1(name));
        // The style is a child object of the badge. It is checked for null before use, because
        // findChild returns null when nothing matches.
        auto* style = badge->findChild<StatusBadgeStyle*>();
        ASSERT_NE(style, nullptr);
        EXPECT_EQ(style->tone(), int(tone)) << name;
        auto* text = badge->findChild<QQuickItem*>("text");
        // The text's real colour is compared too, which proves that the tone reaches the drawn
        // item and not only the style object. The tolerance of 1 allows for rounding to 8-bit
        // channels.
        EXPECT_TRUE(colorNear(text->property("color").value<QColor>(), StatusBadge::toneColor(tone, dark).toColor(), 1));
    }
}

TEST(StatusBadge, LeadingDotOrSymbolAndPadding) {
    QuickScene scene(light);
    auto* root = scene.load(R"(
Column {
    StatusBadge { objectName: "both"; text: "Live"; showDot: true; icon: Symbol.name("waveform"); tone: StatusBadge.Live }
    StatusBadge { objectName: "icon"; text: "Live"; icon: Symbol.name("waveform"); tone: StatusBadge.Live }
    StatusBadge { objectName: "plain"; text: "Saved"; tone: StatusBadge.Saved }
    StatusBadge { objectName: "narrow"; width: 44; text: "Monitor only, for now"; tone: StatusBadge.Neutral }
}
)");
    ASSERT_NE(root, nullptr);
    auto* both = scene.find("both");
    EXPECT_TRUE(both->findChild<QQuickItem*>("dot")->isVisible());
    EXPECT_FALSE(both->findChild<QQuickItem*>("icon")->isVisible());
    EXPECT_EQ(both->findChild<QQuickItem*>("dot")->width(), 5);
    // The text starts after 6 of padding, the dot's 5 and a gap of 4, that is at 15. The hidden
    // icon must take no room, or the text would sit further right.
    EXPECT_EQ(both->findChild<QQuickItem*>("text")->x(), 6 + 5 + 4);

    auto* icon = scene.find("icon");
    EXPECT_FALSE(icon->findChild<QQuickItem*>("dot")->isVisible());
    EXPECT_TRUE(icon->findChild<QQuickItem*>("icon")->isVisible());

    auto* plain = scene.find("plain");
    auto* text = plain->findChild<QQuickItem*>("text");
    // With no leading mark the gap goes as well, and the text starts right at the padding.
    EXPECT_EQ(text->x(), 6);
    // The badge sizes itself from its text: 6 of padding on either side makes 12 in width, and the
    // height adds 4 in total.
    EXPECT_DOUBLE_EQ(plain->implicitWidth(), text->implicitWidth() + 12);
    EXPECT_DOUBLE_EQ(plain->implicitHeight(), text->implicitHeight() + 4);
    const QFont font = text->property("font").value<QFont>();
    EXPECT_EQ(font.pixelSize(), 10);
    EXPECT_EQ(font.weight(), QFont::Medium);
    // The capsule's fill shows beside the text.
    EXPECT_TRUE(colorNear(scene.pixel(QuickScene::scenePos(plain, {3, plain->height() / 2})),
                          on(StatusBadge::fill(Tone::saved, light), Qt::white), 2));

    auto* narrow = scene.find("narrow");
    auto* cut = narrow->findChild<QQuickItem*>("text");
    EXPECT_TRUE(cut->property("truncated").toBool());
    EXPECT_EQ(cut->property("lineCount").toInt(), 1);
    // The cut text must end at 38 or before, so the right padding survives even when the badge is
    // narrower than its content.
    EXPECT_LE(cut->x() + cut->width(), 44 - 6);
}

TEST(StatusBadge, ASchemeChangeRecolours) {
    QuickScene scene(light);
    auto* root = scene.load(R"(StatusBadge { text: "Live"; tone: StatusBadge.Live })");
    ASSERT_NE(root, nullptr);
    auto* style = root->findChild<StatusBadgeStyle*>();
    // The spy must be connected before the scheme changes, or it would miss the signal.
    QSignalSpy changed(style, &KitStyle::changed);
    scene.appearance().setDark(true);
    // One notice is enough for bindings to update. More than one is allowed, so the check doesn't
    // fix how many are sent.
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(style->fill(), StatusBadge::fill(Tone::live, dark).toColor());
    EXPECT_EQ(style->toneColor(), StudioPalette::accent(dark).toColor());
}

TEST(SettingsCard, HeaderRule) {
    // The arguments are whether there is a title and whether there is a trailing item. Either one
    // alone is enough to show the header.
    EXPECT_TRUE(SettingsCard::showsHeader(true, false));
    EXPECT_TRUE(SettingsCard::showsHeader(false, true));
    EXPECT_TRUE(SettingsCard::showsHeader(true, true));
    EXPECT_FALSE(SettingsCard::showsHeader(false, false));
}

TEST(SettingsCard, WithoutTitleOrTrailingTheContentStartsAtThePadding) {
    QuickScene scene(light);
    auto* root = scene.load(R"(
SettingsCard {
    width: 300
    subtitle: "Ignored without a title"
    icon: Symbol.name("waveform")
    Rectangle { objectName: "body"; implicitWidth: 80; implicitHeight: 30; color: "red" }
}
)");
    ASSERT_NE(root, nullptr);
    EXPECT_FALSE(root->findChild<QQuickItem*>("header")->isVisible());
    auto* body = scene.find("body");
    // The hidden header must leave no gap behind, so the body sits at the card's padding of 14 on
    // both axes.
    EXPECT_EQ(body->mapToItem(root, QPointF()).toPoint(), QPoint(14, 14));
    // The card's height follows its content: 30 for the body and 14 of padding above and below
    // make 58. The surface behind it must cover the same 300 by 58.
    EXPECT_DOUBLE_EQ(root->height(), 30 + 28);
    auto* surface = root->findChild<TonlarkSurfaceModifier*>("surface");
    ASSERT_NE(surface, nullptr);
    EXPECT_TRUE(surface->elevated());
    EXPECT_EQ(surface->cornerRadius(), 13);
    EXPECT_EQ(QSizeF(surface->width(), surface->height()), QSizeF(300, 58));
}

TEST(SettingsCard, HeaderWithIconTitleSubtitleAndTrailing) {
    QuickScene scene(dark);
    auto* root = scene.load(R"(
Column {
    spacing: 10
    SettingsCard {
        objectName: "full"; width: 320
        title: "Equalizer"; subtitle: "Three bands"; icon: Symbol.name("slider.vertical.3")
        trailing: StudioSecondaryButton { objectName: "reset"; text: "Reset"; compact: true }
        Rectangle { objectName: "body"; implicitWidth: 80; implicitHeight: 30 }
    }
    SettingsCard {
        objectName: "trailingOnly"; width: 320
        trailing: StudioSecondaryButton { objectName: "action"; text: "Open"; compact: true }
        Rectangle { implicitWidth: 80; implicitHeight: 30 }
    }
}
)");
    ASSERT_NE(root, nullptr);
    auto* full = scene.find("full");
    auto* header = full->findChild<QQuickItem*>("header");
    EXPECT_TRUE(header->isVisible());
    auto* badge = full->findChild<QQuickItem*>("iconBadge");
    EXPECT_TRUE(badge->isVisible());
    EXPECT_EQ(QSizeF(badge->width(), badge->height()), QSizeF(24, 24));
    EXPECT_EQ(badge->mapToItem(full, QPointF()).x(), 14);
    auto* title = full->findChild<QQuickItem*>("title");
    EXPECT_EQ(title->property("text").toString(), QStringLiteral("Equalizer"));
    EXPECT_EQ(title->property("font").value<QFont>().weight(), QFont::DemiBold);
    auto* subtitle = full->findChild<QQuickItem*>("subtitle");
    EXPECT_TRUE(subtitle->isVisible());
    EXPECT_TRUE(colorNear(subtitle->property("color").value<QColor>(), SystemColors::secondary(dark).toColor(), 1));
    // The title starts at 48: 14 of padding, the 24 wide icon badge and a gap of 10.
    EXPECT_EQ(title->mapToItem(full, QPointF()).x(), 14 + 24 + 10);
    auto* reset = scene.find("reset");
    // Maps the button's top right corner into the card. It must end at the right padding, at 306,
    // whatever the button's own width is.
    EXPECT_NEAR(reset->mapToItem(full, QPointF(reset->width(), 0)).x(), 320 - 14, 1);
    auto* body = full->findChild<QQuickItem*>("body");
    // The header's height depends on the font, so it is read from the item. The fixed parts are
    // the padding of 14 above it and the gap of 12 below it.
    EXPECT_NEAR(body->mapToItem(full, QPointF()).y(), 14 + header->height() + 12, 0.01);
    // The icon badge: accent at 0.12 behind the accent symbol.
    EXPECT_TRUE(colorNear(scene.pixel(QuickScene::scenePos(badge, {2, 12})),
                          on(StudioPalette::accent(dark).at(0.12), TonlarkSurfaceModifier::style(dark, true).fill.toColor()), 2));

    auto* trailingOnly = scene.find("trailingOnly");
    EXPECT_TRUE(trailingOnly->findChild<QQuickItem*>("header")->isVisible());
    EXPECT_FALSE(trailingOnly->findChild<QQuickItem*>("iconBadge")->isVisible());
    EXPECT_FALSE(trailingOnly->findChild<QQuickItem*>("title")->isVisible());
    auto* action = scene.find("action");
    EXPECT_NEAR(action->mapToItem(trailingOnly, QPointF(action->width(), 0)).x(), 320 - 14, 1);
    // Taking the trailing item away removes it and the header with it.
    trailingOnly->setProperty("trailing", QVariant::fromValue<QQuickItem*>(nullptr));
    // Lets the scene finish its pending updates before the header's visibility is read.
    scene.settle();
    // The item is detached but must still exist: the card gives it up without deleting it, and
    // this line still calls into it.
    EXPECT_EQ(action->parentItem(), nullptr);
    EXPECT_FALSE(trailingOnly->findChild<QQuickItem*>("header")->isVisible());
}

TEST(SettingsCard, InALayoutTakesTheFullWidth) {
    QuickScene scene(light);
    auto* root = scene.load(R"(
ColumnLayout {
    width: 400
    SettingsCard { objectName: "card"; title: "Routing"; Text { text: "Short" } }
}
)");
    ASSERT_NE(root, nullptr);
    EXPECT_DOUBLE_EQ(scene.find("card")->width(), 400);
}

TEST(SectionEyebrow, ThePillShowsForACountOfOneOrMore) {
    // No count, zero and negative counts all give no text, which is what hides the pill. Callers
    // don't need to filter the number first.
    EXPECT_EQ(SectionEyebrow::pillText(std::nullopt), std::nullopt);
    EXPECT_EQ(SectionEyebrow::pillText(0), std::nullopt);
    EXPECT_EQ(SectionEyebrow::pillText(-4), std::nullopt);
    EXPECT_EQ(SectionEyebrow::pillText(1), QStringLiteral("1"));
    // This count is above 2,147,483,647, the largest 32-bit signed value, so it must travel as a
    // 64-bit integer. The digits are written without group separators.
    EXPECT_EQ(SectionEyebrow::pillText(9'000'000'000LL), QStringLiteral("9000000000"));
    EXPECT_EQ(SectionEyebrow::countFrom(QVariant()), std::nullopt);
    // A fraction is refused, not rounded, and an unset QML value counts as no count at all.
    EXPECT_EQ(SectionEyebrow::countFrom(QVariant(2.5)), std::nullopt);
    EXPECT_EQ(SectionEyebrow::countFrom(QVariant(3)), 3);

    QuickScene scene(light);
    auto* root = scene.load(R"(
Column {
    SectionEyebrow { objectName: "none"; title: "Playing" }
    SectionEyebrow { objectName: "zero"; title: "Playing"; count: 0 }
    SectionEyebrow { objectName: "negative"; title: "Playing"; count: -2 }
    SectionEyebrow { objectName: "one"; title: "Playing"; count: 1 }
}
)");
    ASSERT_NE(root, nullptr);
    // The same rule seen from QML, where an unset count must behave like zero and like a negative
    // one.
    for (const char* name : {"none", "zero", "negative"}) {
        EXPECT_FALSE(scene.find(QString::fromLatin1(name))->findChild<QQuickItem*>("pill")->isVisible()) << name;
    }
    auto* one = scene.find("one");
    EXPECT_TRUE(one->findChild<QQuickItem*>("pill")->isVisible());
    EXPECT_EQ(one->findChild<QQuickItem*>("count")->property("text").toString(), QStringLiteral("1"));
    auto* title = one->findChild<QQuickItem*>("title");
    EXPECT_EQ(title->property("font").value<QFont>().weight(), QFont::DemiBold);
    EXPECT_TRUE(colorNear(title->property("color").value<QColor>(), SystemColors::secondary(light).toColor(), 1));
}

TEST(MuteToggleButton, StyleByStateAndScheme) {
    struct Case {
        AppearanceFlags a;
        bool muted, hovered;
        Rgba symbol, fill, border;
    };
    const Rgba cautionD = StudioPalette::caution(dark), cautionL = StudioPalette::caution(light);
    // Muted is decided first: its caution colours hold with or without hover. While unmuted, hover
    // replaces the fill only, and the symbol and border stay as they are at rest. The fills at
    // rest are opaque and equal the activity meter's well colours in both schemes, while the other
    // fills are translucent.
    const Case cases[] = {
        {dark, true, false, cautionD, cautionD.at(0.25), cautionD.at(0.6)},
        {dark, true, true, cautionD, cautionD.at(0.25), cautionD.at(0.6)},  // hover changes nothing while muted
        {light, true, true, cautionL, cautionL.at(0.16), cautionL.at(0.48)},
        {dark, false, true, SystemColors::primary(dark), primaryAt(dark, 0.14), primaryAt(dark, 0.12)},
        {light, false, true, SystemColors::primary(light), primaryAt(light, 0.09), primaryAt(light, 0.1)},
        {dark, false, false, SystemColors::primary(dark), {0.064, 0.076, 0.084}, primaryAt(dark, 0.12)},
        {light, false, false, SystemColors::primary(light), {0.906, 0.924, 0.933}, primaryAt(light, 0.1)},
    };
    for (const auto& c : cases) {
        const auto s = MuteToggleButton::style(c.a, c.muted, c.hovered);
        EXPECT_EQ(s.symbol, c.symbol);
        EXPECT_EQ(s.fill, c.fill);
        EXPECT_EQ(s.border, c.border);
        EXPECT_EQ(s.borderWidth, 0.8);
    }
    EXPECT_EQ(MuteToggleButton::symbol(true), QStringLiteral("speaker.slash.fill"));
    EXPECT_EQ(MuteToggleButton::symbol(false), QStringLiteral("speaker.wave.2.fill"));
    EXPECT_EQ(MuteToggleButton::accessibilityValue(true), QStringLiteral("Muted"));
    EXPECT_EQ(MuteToggleButton::accessibilityValue(false), QStringLiteral("Unmuted"));
    const auto compact = MuteToggleButton::metrics(true), regular = MuteToggleButton::metrics(false);
    // Groups symbol size, side and corner radius so that one comparison covers a variant. The
    // outer parentheses keep the commas from splitting the macro's arguments.
    EXPECT_EQ((std::array{compact.symbolSize, compact.side, compact.cornerRadius}), (std::array<qreal, 3>{11, 25, 7}));
    EXPECT_EQ((std::array{regular.symbolSize, regular.side, regular.cornerRadius}), (std::array<qreal, 3>{12.5, 29, 8}));
}

TEST(MuteToggleButton, PressRunsTheActionAndTheOwnerPassesTheState) {
    QuickScene scene(dark);
    auto* root = scene.load(R"(
Item {
    width: 120; height: 60
    property int presses: 0
    MuteToggleButton {
        objectName: "mute"; x: 20; y: 10
        accessibilityLabel: "Mute Music"; helpText: "Mute or unmute Music"
        onClicked: parent.presses++
    }
    MuteToggleButton { objectName: "small"; x: 80; y: 10; compact: true; muted: true }
}
)");
    ASSERT_NE(root, nullptr);
    auto* mute = scene.find("mute");
    EXPECT_EQ(QSizeF(mute->width(), mute->height()), QSizeF(29, 29));
    EXPECT_EQ(QSizeF(scene.find("small")->width(), scene.find("small")->height()), QSizeF(25, 25));
    EXPECT_EQ(mute->property("accessibilityValue").toString(), QStringLiteral("Unmuted"));
    auto* speaker = mute->findChild<QQuickItem*>("speaker");
    EXPECT_EQ(speaker->property("symbol").toString(), QStringLiteral("speaker.wave.2.fill"));

    const QPointF centre = QuickScene::centre(mute);
    // A point just inside the left edge at mid-height of the 29 high button, past the border and
    // beside the symbol, so it shows the fill alone.
    const QPointF corner = QuickScene::scenePos(mute, {2.5, 14.5});
    // Read before the click, because afterwards the pointer rests on the button and the hover fill
    // replaces this one.
    EXPECT_TRUE(colorNear(scene.pixel(corner), QColor::fromRgbF(0.064f, 0.076f, 0.084f)));
    scene.click(centre);
    // One click must give exactly one action. The button reports the press and leaves its muted
    // property alone, so an owner that ignores the signal sees no change.
    EXPECT_EQ(root->property("presses").toInt(), 1);
    EXPECT_FALSE(mute->property("muted").toBool());  // the owner decides
    // Hovered and not muted: primary at 0.14 over the window.
    EXPECT_TRUE(colorNear(scene.pixel(corner), on(primaryAt(dark, 0.14), Qt::white), 2));

    // Plays the owner's part by writing the new state. The spoken value and the symbol must follow
    // from that property alone, without another click.
    mute->setProperty("muted", true);
    EXPECT_EQ(mute->property("accessibilityValue").toString(), QStringLiteral("Muted"));
    EXPECT_EQ(speaker->property("symbol").toString(), QStringLiteral("speaker.slash.fill"));
    // Muted and still hovered: the muted fill; a scheme change recolours at once.
    EXPECT_TRUE(colorNear(scene.pixel(corner), on(StudioPalette::caution(dark).at(0.25), Qt::white), 2));
    // The pointer hasn't moved and the state is still muted, so only the scheme can account for
    // the new colour: caution at 0.16 instead of 0.25.
    scene.appearance().setDark(false);
    EXPECT_TRUE(colorNear(scene.pixel(corner), on(StudioPalette::caution(light).at(0.16), Qt::white), 2));
}

TEST(InfoPopoverButton, PressOpensAndClosesThePopover) {
    QuickScene scene(light);
    auto* root = scene.load(R"(
Item {
    width: 420; height: 360
    InfoPopoverButton {
        objectName: "info"; x: 60; y: 20
        accessibilityLabel: "About control"
        message: "Tonlark plays this app through its own audio path while control is on, so volume, balance and equalizer apply at once. Turning control off gives the app its normal sound back."
    }
}
)");
    ASSERT_NE(root, nullptr);
    auto* info = scene.find("info");
    EXPECT_EQ(QSizeF(info->width(), info->height()), QSizeF(18, 18));
    auto* popover = info->findChild<QObject*>("popover");
    ASSERT_NE(popover, nullptr);
    // The popover object exists before the first press, so it can be looked up once and watched
    // while it opens and closes.
    EXPECT_FALSE(popover->property("visible").toBool());

    const QPointF centre = QuickScene::centre(info);
    scene.click(centre);
    // The button's own flag and the popover's visibility are separate properties. Both are checked
    // after each press, since they must not drift apart.
    EXPECT_TRUE(info->property("showing").toBool());
    EXPECT_TRUE(popover->property("visible").toBool());
    EXPECT_DOUBLE_EQ(popover->property("width").toDouble(), 280);
    auto* message = popover->findChild<QQuickItem*>("message");
    ASSERT_NE(message, nullptr);
    // The text has to wrap and show in full: more than two lines, none of them cut.
    EXPECT_GT(message->property("lineCount").toInt(), 2);
    EXPECT_FALSE(message->property("truncated").toBool());
    // The popover's fixed width of 280 less 14 of padding on each side leaves 252 for the text.
    EXPECT_DOUBLE_EQ(message->width(), 280 - 2 * 14);
    // The position is relative to the button, so a value above the button's height of 18 means
    // there is a gap between them.
    EXPECT_GT(popover->property("y").toDouble(), info->height());  // below the button
    EXPECT_GE(popover->property("height").toDouble(), message->height() + 2 * 14);  // the frame holds the text

    // This press lands outside the popover but on its button. If it dismissed the popover and then
    // also counted as a new toggle, the popover would open again at once, so the two ways of
    // closing must not both act on it.
    scene.click(centre);  // pressing again closes it
    EXPECT_FALSE(info->property("showing").toBool());
    EXPECT_FALSE(popover->property("visible").toBool());

    // Opens it again, which also shows that closing by the button left nothing behind that blocks
    // the next press.
    scene.click(centre);
    EXPECT_TRUE(popover->property("visible").toBool());
    // The point is still inside the 420 by 360 root but far from the button, so the close can't
    // come from the button's own handler.
    scene.click({400, 340});  // a press outside closes it too
    // The flag must follow a close that the button didn't start. If it stayed true, the next press
    // would try to close a popover that is already gone.
    EXPECT_FALSE(info->property("showing").toBool());
    EXPECT_FALSE(popover->property("visible").toBool());
}

}  // namespace
}  // namespace tonlark
