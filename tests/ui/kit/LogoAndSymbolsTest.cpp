/*
 * Checks the logo mark, the choice of a symbol for an output device name, and the symbol set. The
 * mark is first tested as numbers, its geometry and shadow, and then as pixels: paintOver draws it
 * with a margin and boxPixel reads it back in box coordinates, at points that follow from those
 * numbers. The symbol tests tie together the name table, the SVG files, the resources, the
 * renderer and the names written in the sources, so a symbol that is added, renamed or dropped has
 * to change in step across them.
 */
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <set>

#include "tests/support/QtWarnings.h"
#include "tests/ui/kit/KitTesting.h"
#include "ui/kit/StudioPalette.h"
#include "ui/kit/Symbol.h"
#include "ui/kit/TonlarkLogoMark.h"

namespace tonlark {
namespace {

using test::boxPixel;
using test::colorNear;
using test::paintOver;

// At side 100, a measure that scales reads as a percentage of the side. Slots are centred on
// centreX, so the first starts at 27 - 4.75 = 22.25, and a knob's centre lies the given fraction
// down its slot: for the second, 20 + 0.28 * 60 = 36.8.
TEST(TonlarkLogoMark, GeometryScalesWithTheSide) {
    const auto g = TonlarkLogoMark::geometry(100);
    EXPECT_DOUBLE_EQ(g.cornerRadius, 24);
    EXPECT_DOUBLE_EQ(g.rimWidth, 2.8);
    EXPECT_EQ(g.rim, QRectF(0.5, 0.5, 99, 99));
    EXPECT_DOUBLE_EQ(g.margin, 20);
    EXPECT_DOUBLE_EQ(g.faderHeight, 60);
    EXPECT_DOUBLE_EQ(g.faderWidth, 9.5);
    EXPECT_DOUBLE_EQ(g.knobDiameter, 22);
    EXPECT_DOUBLE_EQ(g.knobDrop, 2);
    const double centres[] = {27, 50, 73}, positions[] = {0.70, 0.28, 0.52};
    for (int i = 0; i < 3; ++i) {
        const auto& f = g.faders[size_t(i)];
        EXPECT_DOUBLE_EQ(f.centreX, centres[i]);
        EXPECT_DOUBLE_EQ(f.position, positions[i]);
        EXPECT_EQ(f.slot, QRectF(centres[i] - 4.75, 20, 9.5, 60));
        EXPECT_NEAR(f.knob.center().y(), 20 + positions[i] * 60, 1e-9);
        EXPECT_DOUBLE_EQ(f.knob.width(), 22);
    }
}

// Scaled down from side 100, these would be 0.95, 2.2 and 0.28; the larger values expected here
// are lower limits taking over.
TEST(TonlarkLogoMark, SmallMarksKeepTheirMinimumStrokes) {
    const auto g = TonlarkLogoMark::geometry(10);
    EXPECT_DOUBLE_EQ(g.faderWidth, 1.6);
    EXPECT_DOUBLE_EQ(g.knobDiameter, 3.4);
    EXPECT_DOUBLE_EQ(g.rimWidth, 0.75);
}

TEST(TonlarkLogoMark, ShadowIsTealAndFollowsTheScheme) {
    const auto dark = TonlarkLogoMark::shadow({true}, 50);
    EXPECT_EQ(dark.color, StudioPalette::accent({true}).at(0.32));
    EXPECT_DOUBLE_EQ(dark.radius, 9);
    EXPECT_EQ(dark.offset, QPointF(0, 3));
    EXPECT_EQ(TonlarkLogoMark::shadow({}, 50).color, StudioPalette::accent({}).at(0.22));
}

TEST(TonlarkLogoMark, DrawsTileFadersKnobsAndShadow) {
    Appearance appearance;
    TonlarkLogoMark mark;
    mark.setAppearance(&appearance);
    // The overload for a number sets the implicit size; the QSizeF one further down sets the
    // item's actual box, which paintOver draws.
    mark.setSize(100);
    EXPECT_EQ(mark.implicitWidth(), 100);
    EXPECT_EQ(mark.implicitHeight(), 100);
    mark.setSize(QSizeF(100, 100));
    // The first point sampled is (18.5, 15) from the gradient's start, and the gradient runs along
    // (65, 100): (18.5 * 65 + 15 * 100) / (65 * 65 + 100 * 100) = 2702.5 / 14225, or 0.19.
    const QImage image = paintOver(mark);
    // The tile's gradient runs from (0.2 s, 0) to (0.85 s, s); this point lies 19 % along it.
    EXPECT_TRUE(colorNear(boxPixel(image, mark, 38.5, 15), QColor::fromRgbF(0.124f, 0.722f, 0.672f), 4));
    // A knob is nearly white, a slot white at 0.88 on the tile.
    const QColor knob = boxPixel(image, mark, 27, 62);
    // Sampled at the centre of the first knob, 20 + 0.70 * 60 = 62 down.
    EXPECT_GT(knob.red(), 220);
    EXPECT_GT(knob.green(), 245);
    // The middle knob is centred at 36.8 with a radius of 11, so y = 70 falls on bare slot well
    // below it.
    EXPECT_GT(boxPixel(image, mark, 50, 70).red(), 200);
    // The teal shadow shows below the tile.
    const QColor shadow = boxPixel(image, mark, 50, 104);
    // Four units below the tile is still inside the margin of at least 8 that paintOver leaves.
    // Red under 250 shows that the white was darkened, and red under green that the shadow is
    // tinted.
    EXPECT_LT(shadow.red(), 250);
    EXPECT_LT(shadow.red(), shadow.green());
}

TEST(TonlarkLogoMark, InATallBoxDrawsInTheTopSquare) {
    Appearance appearance;
    TonlarkLogoMark mark;
    mark.setAppearance(&appearance);
    mark.setSize(QSizeF(60, 110));
    const QImage image = paintOver(mark);
    // The mark fills the top 60 x 60. Centred in the box it would start at y = 25 and leave (23,
    // 6) white; (30, 105) lies 45 below the square, where the background must be untouched.
    EXPECT_FALSE(colorNear(boxPixel(image, mark, 23, 6), Qt::white, 30));
    EXPECT_TRUE(colorNear(boxPixel(image, mark, 30, 105), Qt::white));
}

TEST(OutputDeviceSymbol, FirstMatchingRuleWins) {
    // Rules match parts of words, so the order of the rules decides for a name that fits several.
    // "Built-in Output" fits none of the special ones and gets the general speaker.
    const std::pair<const char*, const char*> cases[] = {
        {"AirPods Max", "airpodsmax"},
        {"Jo's AirPods Pro", "airpodspro"},
        {"Beats Studio Buds", "headphones"},
        {"USB Headset", "headphones"},
        {"External Headphones", "headphones"},
        {"Galaxy Earbuds", "headphones"},
        {"Living Room TV", "display"},
        {"LG HDMI", "display"},
        {"Studio Monitor", "display"},
        {"MacBook Pro Display", "display"},  // the display rule comes before the MacBook one
        {"Stvdio", "display"},                // "tv" inside a longer word
        {"MacBook Pro Speakers", "laptopcomputer"},
        {"Mac mini Speakers", "desktopcomputer"},
        {"Mac Studio Speakers", "desktopcomputer"},
        {"iMac Speakers", "desktopcomputer"},
        {"Kitchen HomePod", "homepod.fill"},
        {"", "hifispeaker.fill"},
        {"Built-in Output", "hifispeaker.fill"},
    };
    for (const auto& [name, symbol] : cases) {
        EXPECT_EQ(outputDeviceSymbol(QString::fromUtf8(name)), QString::fromLatin1(symbol)) << name;
        // The answer must also be a name in the table, or the renderer would treat it as unknown.
        EXPECT_TRUE(Symbol::contains(QString::fromLatin1(symbol)));
    }
}

TEST(Symbol, EveryTableEntryHasItsDrawingAndEveryDrawingAnEntry) {
    std::set<QString> files;
    for (QDirIterator it(QStringLiteral(TONLARK_SOURCE_DIR "/ui/kit/symbols"), {QStringLiteral("*.svg")}); it.hasNext();) {
        it.next();
        // completeBaseName() drops only the last suffix, so homepod.fill.svg gives "homepod.fill";
        // baseName() would stop at the first dot.
        files.insert(it.fileInfo().completeBaseName());
    }
    // Comparing whole sets catches a mismatch in both directions: a drawing without an entry and
    // an entry without a drawing.
    const std::set<QString> names(Symbol::names().begin(), Symbol::names().end());
    EXPECT_EQ(files, names);
    const QColor tint(200, 20, 40);
    for (const QString& name : Symbol::names()) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(QFile::exists(Symbol::resourcePath(name)));
        bool known = false;
        const QImage image = Symbol::render(name, {24, 24}, tint, &known);
        EXPECT_TRUE(known);
        EXPECT_EQ(image.size(), QSize(24, 24));
        int inked = 0;
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 24; ++x) {
                const QColor c = image.pixelColor(x, y);
                // Faint pixels, such as antialiased edges, are left out of both the colour check
                // and the ink count.
                if (c.alpha() < 200) continue;
                ++inked;
                QColor ink = tint;
                // Takes over the pixel's own alpha, so that only the colour is compared with the
                // tint.
                ink.setAlpha(c.alpha());
                EXPECT_TRUE(colorNear(c, ink, 3)) << x << "," << y;
            }
        }
        // A blank drawing would pass the colour check with nothing to compare, so some solid
        // pixels are required; the clear corner rules out a filled background.
        EXPECT_GT(inked, 15);
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    }
}

TEST(Symbol, TheImageProviderDrawsInTheAskedColourAndSize) {
    SymbolImageProvider provider;
    QSize size;
    // The colour is written alpha first: ff is the alpha and 00c000 the rest, which gives (0, 192,
    // 0). imageId writes the same order, so QColor(1, 2, 3, 4) becomes 04010203.
    const QImage image = provider.requestImage(QStringLiteral("homepod.fill?color=ff00c000"), &size, {20, 20});
    EXPECT_EQ(size, QSize(20, 20));
    EXPECT_TRUE(colorNear(image.pixelColor(10, 10), QColor(0, 192, 0)));
    EXPECT_EQ(Symbol::imageId(QStringLiteral("xmark"), QColor(1, 2, 3, 4)), QStringLiteral("xmark?color=04010203"));
    {
        // Must exist before the request that warns; the block limits the expectation to that one
        // call.
        test::ExpectQtWarning unknown(QStringLiteral("Unknown symbol \"no.such.symbol\""));
        const QImage placeholder = provider.requestImage(QStringLiteral("no.such.symbol"), &size, {});
        // No size was asked for here, so the provider picks 16 x 16 and reports it through the
        // pointer.
        EXPECT_EQ(size, QSize(16, 16));
    }
}

TEST(Symbol, AViewThatNamesAnUnknownSymbolIsReported) {
    test::QuickScene scene;
    test::ExpectQtWarning unknown(QStringLiteral("Unknown symbol"), 1);
    // Written in two pieces, the call does not appear whole in this source, so the scan in the
    // next test cannot take the made-up name for a used symbol.
    auto* root = scene.load(QStringLiteral("Item { property string s: Symbol.na") + QStringLiteral("me(\"not.a.symbol\") }"));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->property("s").toString(), QStringLiteral("not.a.symbol"));
}

// Every symbol name written in the source tree in one of the recognised forms is in the table:
// Symbol::name("…") and Symbol.name("…"), "image://symbol/…" addresses, and in QML a literal
// `symbol: "…"` or `icon: "…"` binding. (Names are written in letters, digits, dots and dashes; the
// ellipsis of documentation is not a name.)
TEST(Symbol, EveryNameUsedInTheSourcesResolves) {
    // Kept apart from the raw strings because a quote straight after the closing bracket of a
    // group would end the raw literal.
    const QString q = QStringLiteral("\"");
    const QRegularExpression forms[] = {
        QRegularExpression(QStringLiteral(R"(Symbol(?:\.|::)name\(\s*)") + q + QStringLiteral(R"(([A-Za-z0-9._-]*))") + q),
        QRegularExpression(QStringLiteral("image://") + QStringLiteral(R"(symbol/([A-Za-z0-9._-]+))")),
        QRegularExpression(QStringLiteral(R"(\b(?:symbol|icon)\s*:\s*)") + q + QStringLiteral(R"(([A-Za-z0-9._-]+))") + q),
    };
    std::set<QString> used;
    std::vector<std::string> unknown;
    const QString root = QStringLiteral(TONLARK_SOURCE_DIR);
    for (QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.qml")}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = it.next();
        // Cuts off the root and the slash after it, so the skip test below applies to top-level
        // build and dot directories, and failures name a short path.
        const QString relative = path.mid(root.size() + 1);
        if (relative.startsWith(QLatin1String("build/")) || relative.startsWith(QLatin1String("."))) continue;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString text = QString::fromUtf8(f.readAll());
        for (const auto& form : forms) {
            for (auto m = form.globalMatch(text); m.hasNext();) {
                const QString name = m.next().captured(1);
                used.insert(name);
                // A list rather than a set, so that a bad name is reported for each place that
                // uses it.
                if (!Symbol::contains(name)) unknown.push_back(relative.toStdString() + ": " + name.toStdString());
            }
        }
    }
    EXPECT_TRUE(unknown.empty()) << ::testing::PrintToString(unknown);
    // Without this, patterns that matched nothing would leave unknown empty and the test would
    // pass. The four names must remain in use somewhere in the sources; the bare strings here fit
    // none of the forms and do not count themselves.
    for (const char* expected : {"info.circle", "speaker.slash.fill", "speaker.wave.2.fill", "hifispeaker.fill"}) {
        EXPECT_TRUE(used.count(QString::fromLatin1(expected))) << "the scan missed " << expected;
    }
}

}  // namespace
}  // namespace tonlark
