// The diagnostics window as the status-icon controller shows it, and the tiles' reading of a report.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickView>
#include <nlohmann/json.hpp>

#include "SettingsScreens.h"
#include "shell/MenuBarController.h"
#include "shell/ShellWorld.h"
#include "ui/settings/DiagnosticsReport.h"

namespace tonlark::testing {
namespace {

// Checks how a diagnostic report turns into the short texts of the tiles, first on
// TelemetrySummary alone with handwritten reports, then in a real window driven by clicks and
// keys. The window tests share a fixture that starts the shell and opens the window during setup.
// Its lookups let the window settle first, so a read sees the effect of what came before. Expected
// tiles are worked out from the model's support snapshot and compared with the texts on screen.
// The fixture's window pointer turns null when the window is destroyed, and the closing test
// relies on that.
TEST(TelemetrySummary, ReadsNineValuesAndFallsBackForWhatIsMissingOrOfAnotherType) {
    struct Case {
        const char* name;
        const char* report;
        TelemetrySummary expected;
    };
    // Three fallbacks meet in the rows below: missing text or an unusable rate reads as a dash, a
    // missing count as 0, and a missing flag as off.
    const QString dash = QStringLiteral("\u2014");
    // A rate is divided by 1000 and given one decimal, so 44100 reads "44.1 kHz", while 0 and
    // -48000 both read as a dash. A value of another type counts as missing: the text "4" gives "0
    // visible" and the text "true" gives "Off". An empty architecture also drops the separating
    // dot. Input that is no JSON object must yield the full set of fallbacks.
    const Case cases[] = {
        {"a whole report",
         R"({"appVersion": "1.4.0", "operatingSystem": "6.1.0", "architecture": "x86_64", "discoveryEnabled": true,
             "audioCallbacksObservedThisSession": true, "visibleSourceCount": 3, "activeControlCount": 1,
             "outputSampleRate": 48000.0, "availableOutputCount": 2})",
         {"1.4.0", "Linux 6.1.0 · x86_64", "Active", true, "Callbacks seen", "3 visible", "1 controlled", "48.0 kHz",
          "2 outputs"}},
        {"44.1 kHz, no architecture, discovery off",
         R"({"appVersion": "1.4.0", "operatingSystem": "6.1.0", "discoveryEnabled": false, "outputSampleRate": 44100})",
         {"1.4.0", "Linux 6.1.0", "Off", false, "No callbacks", "0 visible", "0 controlled", "44.1 kHz", "0 outputs"}},
        {"an empty architecture, a zero rate, a count given as text",
         R"({"operatingSystem": "6.1.0", "architecture": "", "outputSampleRate": 0, "visibleSourceCount": "4",
             "discoveryEnabled": "true"})",
         {dash, "Linux 6.1.0", "Off", false, "No callbacks", "0 visible", "0 controlled", dash, "0 outputs"}},
        {"a negative rate", R"({"outputSampleRate": -48000})",
         {dash, "Linux " + dash, "Off", false, "No callbacks", "0 visible", "0 controlled", dash, "0 outputs"}},
        {"the report's own failure text", "Diagnostic report unavailable.",
         {dash, "Linux " + dash, "Off", false, "No callbacks", "0 visible", "0 controlled", dash, "0 outputs"}},
        {"a JSON list", "[1, 2]",
         {dash, "Linux " + dash, "Off", false, "No callbacks", "0 visible", "0 controlled", dash, "0 outputs"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TelemetrySummary s = TelemetrySummary::of(QString::fromUtf8(c.report));
        // The fields are compared with EXPECT, so one bad report shows all its differences at
        // once, under the name of its case.
        EXPECT_EQ(s.version, c.expected.version);
        EXPECT_EQ(s.osAndArch, c.expected.osAndArch);
        EXPECT_EQ(s.discovery, c.expected.discovery);
        EXPECT_EQ(s.discoveryOn, c.expected.discoveryOn);
        EXPECT_EQ(s.callbacks, c.expected.callbacks);
        EXPECT_EQ(s.sources, c.expected.sources);
        EXPECT_EQ(s.controlled, c.expected.controlled);
        EXPECT_EQ(s.sampleRate, c.expected.sampleRate);
        EXPECT_EQ(s.outputs, c.expected.outputs);
    }
}

class DiagnosticsWindow : public ::testing::Test {
public:
    // The order matters: the screens go into the engine before the shell starts, and open needs
    // the controller that start returns.
    void SetUp() override {
        installUpperScreens(shell.engine);
        controller = &shell.start();
        open();
    }
    // Also called by the test that closes and reopens the window. A failed ASSERT leaves only this
    // function: during setup that makes the framework skip the test body, but a test that calls
    // open itself runs on.
    void open() {
        controller->showDiagnostics();
        window = controller->diagnosticsWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        settle();
    }
    void settle() const {
        ShellWorld::settle();
        // Handling events may have destroyed the window, hence the check after them. Grabbing
        // forces a frame to be rendered, which brings the items' pending layout up to date; the
        // image itself is dropped.
        if (window) (void)window->grabWindow();
    }
    // Dereferences the window, so call it only while the window is open.
    QQuickItem* item(const char* name) const {
        settle();
        return findIn(*window, QString::fromLatin1(name));
    }
    QString text(const char* name) const {
        QQuickItem* found = item(name);
        // The marker keeps an item that was not found apart from one whose text is empty.
        return found ? found->property("text").toString() : QStringLiteral("<missing>");
    }
    QString tile(const char* tileName, const char* part) const {
        // The four tiles use the same names for their parts, so the search starts at the tile and
        // not at the window.
        QQuickItem* found = SettingsScreen::child(item(tileName), part);
        return found ? found->property("text").toString() : QStringLiteral("<missing>");
    }
    // An item counts as shown only when it and all its ancestors are visible. One that does not
    // exist counts as not shown, so EXPECT_FALSE also passes for an item that was never created.
    bool shown(const char* name) const {
        QQuickItem* found = item(name);
        if (!found) return false;
        for (QQuickItem* i = found; i; i = i->parentItem())
            if (!i->isVisible()) return false;
        return true;
    }
    void click(const char* name) {
        SCOPED_TRACE(name);
        clickIn(*window, item(name));
        // Lets the consequences of the click happen before the test looks, including the closing
        // of the window.
        settle();
    }
    // What the report's JSON says about the four tiles, worked out apart from the view.
    std::vector<QString> expectedTiles(const std::string& report) const {
        const auto json = nlohmann::json::parse(report);
        // A count that the report leaves out reads as 0. The version, system, architecture and two
        // flags are read without a fallback, so the report must hold them.
        const auto count = [&](const char* key) { return QString::number(json.value(key, 0)); };
        QString rate = QStringLiteral("\u2014");
        // The key is checked first because operator[] on a const JSON object needs it to exist. A
        // rate of 48000 becomes "48.0 kHz".
        if (json.contains("outputSampleRate"))
            rate = QString::asprintf("%.1f kHz", json["outputSampleRate"].get<double>() / 1000);
        return {QString::fromStdString(json["appVersion"].get<std::string>()),
                QStringLiteral("Linux %1 · %2")
                    .arg(QString::fromStdString(json["operatingSystem"].get<std::string>()),
                         QString::fromStdString(json["architecture"].get<std::string>())),
                json["discoveryEnabled"].get<bool>() ? QStringLiteral("Active") : QStringLiteral("Off"),
                json["audioCallbacksObservedThisSession"].get<bool>() ? QStringLiteral("Callbacks seen")
                                                                      : QStringLiteral("No callbacks"),
                count("visibleSourceCount") + " visible",
                count("activeControlCount") + " controlled",
                rate,
                count("availableOutputCount") + " outputs"};
    }
    // Gives value then detail for each tile, in the order expectedTiles uses; the two lists are
    // compared by position, so change them together.
    std::vector<QString> shownTiles() const {
        return {tile("versionTile", "tileValue"),   tile("versionTile", "tileDetail"),
                tile("discoveryTile", "tileValue"), tile("discoveryTile", "tileDetail"),
                tile("sourcesTile", "tileValue"),   tile("sourcesTile", "tileDetail"),
                tile("outputTile", "tileValue"),    tile("outputTile", "tileDetail")};
    }

    ShellWorld shell;
    MenuBarController* controller = nullptr;
    QPointer<QQuickView> window;  // released when it closes
};

TEST_F(DiagnosticsWindow, ShowsTheSupportSnapshotAndSumsItUpInFourTiles) {
    const std::string snapshot = shell.model().supportSnapshot();
    EXPECT_EQ(text("reportText"), QString::fromStdString(snapshot));
    EXPECT_EQ(shownTiles(), expectedTiles(snapshot));
    EXPECT_EQ(text("diagnosticsTitle"), QStringLiteral("Support diagnostics"));
    // Discovery has not been started in this test, so its tile must be plain.
    EXPECT_FALSE(item("discoveryTile")->property("highlight").toBool());
}

TEST_F(DiagnosticsWindow, RefreshReadsTheModelAgainAndHighlightsOnlyARunningDiscovery) {
    const QString before = text("reportText");
    shell.model().startMonitoring();
    shell.world.scheduler.runDue();
    shell.world.advance(1.5);
    const std::string now = shell.model().supportSnapshot();
    // Without a changed snapshot the checks below would pass even if the refresh button did
    // nothing.
    ASSERT_NE(QString::fromStdString(now), before);
    EXPECT_EQ(text("reportText"), before);  // nothing changes by itself

    click("refreshButton");
    EXPECT_EQ(text("reportText"), QString::fromStdString(now));
    EXPECT_EQ(shownTiles(), expectedTiles(now));
    EXPECT_TRUE(item("discoveryTile")->property("highlight").toBool());
    for (const char* other : {"versionTile", "sourcesTile", "outputTile"})
        EXPECT_FALSE(item(other)->property("highlight").toBool()) << other;
}

TEST_F(DiagnosticsWindow, CopyPutsTheExactReportOnTheClipboardUntilTheNextRefresh) {
    // Puts other text there first, so the check after the click cannot pass on something left by
    // an earlier copy.
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
    EXPECT_FALSE(shown("copyBadge"));
    click("copyButton");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromStdString(shell.model().supportSnapshot()));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text("reportText"));
    ASSERT_TRUE(shown("copyBadge"));
    EXPECT_EQ(text("copyBadge"), QStringLiteral("Copied"));

    click("refreshButton");
    EXPECT_FALSE(shown("copyBadge"));
}

TEST_F(DiagnosticsWindow, AClipboardThatRefusesShowsCouldNotCopy) {
    auto* report = window->rootObject()->findChild<DiagnosticsReport*>(QStringLiteral("diagnosticsReport"));
    ASSERT_NE(report, nullptr);
    // The report writes through a replaceable function, so a refusal can be played without
    // touching the real clipboard. The replacement belongs to this window's report object.
    report->writeClipboard = [](const QString&) { return false; };
    click("copyButton");
    EXPECT_EQ(text("copyBadge"), QStringLiteral("Could not copy"));
}

TEST_F(DiagnosticsWindow, DoneAndEscapeCloseTheWindowAndTheNextShowStartsAfresh) {
    // Raises the badge before closing, so that a reopened window which kept the old state would be
    // noticed.
    click("copyButton");
    click("doneButton");
    // Null means that the window object is gone, not merely hidden.
    EXPECT_EQ(window, nullptr);

    open();
    EXPECT_FALSE(shown("copyBadge"));
    QTest::keyClick(window, Qt::Key_Escape);
    // A bare key press does not settle as click does. settle also copes with a window that has
    // closed by then.
    settle();
    EXPECT_EQ(window, nullptr);

    // The report text takes the keys after a click into it; Escape still closes the window.
    open();
    click("reportText");
    // If the text lacked the focus, the Escape below would only repeat the case above.
    ASSERT_TRUE(item("reportText")->hasActiveFocus());
    QTest::keyClick(window, Qt::Key_Escape);
    settle();
    EXPECT_EQ(window, nullptr);
}

}  // namespace
}  // namespace tonlark::testing
