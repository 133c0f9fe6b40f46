// The panel by keyboard, keys after a click as a user presses them: Tab goes through every
// control in order and wraps, shows each control it reaches, and keeps the focus on a shown
// control while rows and the latest sound come and go.
#include "shell/AppListsFixture.h"

namespace tonlark::testing {
namespace {

class PanelKeyboard : public AppListsTest {
public:
    QQuickItem* focused() const { return window->activeFocusItem(); }
    // The focused control's name, with its row's ("appRow-…/muteButton").
    std::string focusName() const {
        const QQuickItem* at = focused();
        if (!at || !at->activeFocusOnTab()) return "<none>";
        for (const QQuickItem* up = at->parentItem(); up; up = up->parentItem()) {
            if (up->objectName().startsWith(QLatin1String("appRow-"))) {
                return up->objectName().mid(7).toStdString() + "/" + at->objectName().toStdString();
            }
        }
        return at->objectName().toStdString();
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(window.get(), key, modifiers);
        layOut();
    }
    // Tabs (at most `limit` times) until the control of that name has the focus.
    void tabTo(const std::string& name, int limit = 40) {
        for (int i = 0; i < limit && focusName() != name; ++i) press(Qt::Key_Tab);
        ASSERT_EQ(focusName(), name);
    }
    // The focused control lies wholly inside the window and inside every scrolling view around it.
    ::testing::AssertionResult focusShown() const {
        QQuickItem* at = focused();
        if (!at || !shown(at)) return ::testing::AssertionFailure() << focusName() << " is not shown";
        const QRectF box = at->mapRectToScene(QRectF(0, 0, at->width(), at->height()));
        if (!QRectF(0, 0, window->width(), window->height()).contains(box)) {
            return ::testing::AssertionFailure() << focusName() << " lies outside the window";
        }
        for (QQuickItem* up = at->parentItem(); up; up = up->parentItem()) {
            if (!up->inherits("QQuickFlickable")) continue;
            const QRectF view = up->mapRectToScene(QRectF(0, 0, up->width(), up->height()));
            if (!view.contains(box)) return ::testing::AssertionFailure() << focusName() << " is scrolled out of view";
        }
        return ::testing::AssertionSuccess();
    }
    // The item was taken out of the window (its deletion may still be queued).
    bool gone(const QPointer<QQuickItem>& item) const { return !item || item->window() != window.get(); }
    // Another application playing on the machine.
    void addApp(std::int32_t pid, const std::string& name) {
        AudioProcessSpec p = playerHelper(pid);
        p.bundleID = "com.example." + name;
        p.executablePath = "/usr/bin/" + name;
        p.localizedName = name;
        w.audio.addProcess(p);
        w.world.table.add({p.pid, p.parentPid, p.executablePath, p.startTime});
        w.world.workspace.addApplication(SimulatedWorkspace::application(p));
    }
};

const std::vector<std::string> rowControls = {"app-details-", "enable-control-", "actionsButton", "volumeFader",
                                              "muteButton"};

std::vector<std::string> rowOrder(const std::string& id) {
    std::vector<std::string> names;
    for (const std::string& control : rowControls) {
        names.push_back(id + "/" + (control.back() == '-' ? control + id : control));
    }
    return names;
}

TEST_F(PanelKeyboard, TabGoesThroughEveryControlInOrderToTheFooterAndWrapsBothWays) {
    loadPanel();
    ASSERT_TRUE(model().latestSound());
    std::vector<std::string> expected = {"mixerButton", "settingsButton", "outputPicker", "appsByOutputButton",
                                         "outputSettingsButton", "latestSound"};
    for (const char* id : {playerID, radioID}) {
        for (std::string& name : rowOrder(id)) expected.push_back(std::move(name));
    }
    for (const char* name : {"pauseControlButton", "sessionMenuButton", "historyButton"}) expected.emplace_back(name);

    click(item("panelTitle"));
    std::vector<std::string> forward;
    for (std::size_t i = 0; i < expected.size() + 1; ++i) {
        press(Qt::Key_Tab);
        forward.push_back(focusName());
        EXPECT_TRUE(focusShown());
        EXPECT_TRUE(focused()->property("visualFocus").toBool()) << focusName();
    }
    std::vector<std::string> wrapped = expected;
    wrapped.push_back(expected.front());
    EXPECT_EQ(forward, wrapped);

    std::vector<std::string> backward;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        press(Qt::Key_Tab, Qt::ShiftModifier);
        backward.push_back(focusName());
    }
    EXPECT_EQ(backward, std::vector<std::string>(expected.rbegin(), expected.rend()));
}

TEST_F(PanelKeyboard, AFocusedRowThatGoesHandsTheFocusToItsNeighbourAndTabGoesOnFromThere) {
    loadPanel();
    click(item("panelTitle"));
    tabTo(std::string(playerID) + "/volumeFader");
    QPointer<QQuickItem> fader = focused();
    w.audio.exitProcess(w.player);
    for (int i = 0; i < 40 && !gone(fader); ++i) run(0.5);
    ASSERT_TRUE(gone(fader));
    // Player's row left "Playing now": the focus is on its neighbour, Radio's row, shown and ringed.
    EXPECT_EQ(focusName(), rowOrder(radioID).front());
    EXPECT_TRUE(focusShown());
    EXPECT_TRUE(focused()->property("visualFocus").toBool());
    press(Qt::Key_Tab);
    EXPECT_EQ(focusName(), rowOrder(radioID)[1]);

    // The last row going hands the focus back to the control before it.
    tabTo(std::string(radioID) + "/muteButton");
    QPointer<QQuickItem> mute = focused();
    w.audio.exitProcess(w.radio);
    for (int i = 0; i < 40 && !gone(mute); ++i) run(0.5);
    ASSERT_TRUE(gone(mute));
    EXPECT_NE(focusName(), "<none>");
    EXPECT_TRUE(focusShown());
    press(Qt::Key_Tab);
    EXPECT_NE(focusName(), "<none>");
}

TEST_F(PanelKeyboard, TheLatestSoundGoingHandsTheFocusToTheFirstRow) {
    loadPanel();
    ASSERT_TRUE(shown(item("latestSound")));
    click(item("panelTitle"));
    tabTo("latestSound");
    run(31);
    ASSERT_FALSE(shown(item("latestSound")));
    EXPECT_EQ(focusName(), rowOrder(playerID).front());
    EXPECT_TRUE(focusShown());
}

TEST_F(PanelKeyboard, ARowReachedByTabIsScrolledIntoViewAndBackTabScrollsBack) {
    for (int i = 0; i < 8; ++i) addApp(300 + i, "Extra" + std::to_string(i));
    loadPanel();
    run(1);
    QQuickItem* scroll = item("sectionsScroll");
    ASSERT_NE(scroll, nullptr);
    ASSERT_GT(scroll->property("contentHeight").toReal(), scroll->height() + 100);  // the list scrolls

    click(item("panelTitle"));
    tabTo("latestSound");
    while (focusName() != "pauseControlButton") {
        press(Qt::Key_Tab);
        ASSERT_TRUE(focusShown());
        ASSERT_NE(focusName(), "mixerButton");
    }
    EXPECT_GT(scroll->property("contentY").toReal(), 100);  // the last rows came into view on the way
    // Back up to the first row, every control on the way shown.
    for (press(Qt::Key_Tab, Qt::ShiftModifier); focusName() != "latestSound";
         press(Qt::Key_Tab, Qt::ShiftModifier)) {
        ASSERT_TRUE(focusShown());
        ASSERT_NE(focusName(), "mixerButton");
    }
    EXPECT_LT(scroll->property("contentY").toReal(), 100);
}

TEST_F(PanelKeyboard, TheSessionMenuOpensFromItsButtonAndItsItemActsByKeyboard) {
    loadPanel();
    click(item("panelTitle"));
    tabTo("sessionMenuButton");
    press(Qt::Key_Return);
    QQuickItem* reset = item("resetMenuItem");
    ASSERT_TRUE(reset && shown(reset));
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    QQuickItem* confirmation = item("resetConfirmation");
    ASSERT_TRUE(confirmation && shown(confirmation));
    EXPECT_FALSE(shown(item("resetMenuItem")));

    // Closed by Escape, the menu opens again from the same button.
    press(Qt::Key_Escape);
    tabTo("sessionMenuButton");
    press(Qt::Key_Return);
    EXPECT_TRUE(shown(item("resetMenuItem")));
}

}  // namespace
}  // namespace tonlark::testing
