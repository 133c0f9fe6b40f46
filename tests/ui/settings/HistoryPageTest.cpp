// The recent-audio history page through its item tree: filtering, clearing and the saving switch
// act on the model's history.
#include <gtest/gtest.h>

#include "SettingsScreens.h"
#include "core/RecentAudioHistory.h"
#include "model/AppModel.h"
#include "model/AudioHistory.h"
#include "ui/settings/AudioHistoryList.h"

namespace tonlark::testing {
namespace {

// Checks that the history page and a live AudioHistory stay in step: the filter narrows the rows
// without touching the entries, while clearing and the saving switch change the history, its
// stored copy and the page. A test takes the history from a fresh model, records entries of chosen
// ages and then shows the page on that same object, so later entries reach the open page too.
// Filter text arrives as key events, and the names are read from the list's data instead of the
// drawn rows. The last test calls the age wording directly.
class HistoryPage : public SettingsScreen {
public:
    AudioHistory& start(bool saving = true) {
        // The world keeps the model alive, so the returned reference holds for the whole test.
        AudioHistory& history = *world.makeModel().history();
        // Set outright, so that the tests do not depend on the model's default.
        history.setEnabled(saving);
        return history;
    }
    void record(AudioHistory& history, const char* name, const char* detail, double secondsAgo) {
        // Each entry gets its own id, and its time is counted back from the world's clock: 30
        // means half a minute before now. The page lists the latest first, so ages 30, 60 and 90
        // come out in that order.
        history.record(Uuid::random(), name, detail, world.clock.now().addingSeconds(-secondsAgo));
    }
    void showPage(AudioHistory& history) {
        ASSERT_NE(show("AudioHistoryView.qml", {{QStringLiteral("history"), QVariant::fromValue<QObject*>(&history)}},
                       QSize(720, 600)),
                  nullptr);
    }
    // Types into the filter field as the user does.
    void type(const QString& text) {
        // Typing adds to what the field already holds, so a test that wants a new filter clears
        // the old one first.
        click("filterField");
        QQuickItem* field = item("filterField");
        ASSERT_NE(field, nullptr);
        ASSERT_GE(field->height(), 20) << "the filter field has no height to click";
        // Without the focus the keys would go elsewhere, and the failure would look like a fault
        // in the filter.
        ASSERT_TRUE(field->hasActiveFocus()) << "a click does not focus the filter field";
        for (const QChar c : text) {
            // The character travels as the event's text with no key code, so an é or a combining
            // accent can be typed as easily as a plain letter.
            QTest::sendKeyEvent(QTest::Press, &window, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, &window, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
        settle();
    }
    QStringList shownNames() {
        QStringList names;
        auto* list = root->findChild<AudioHistoryList*>(QStringLiteral("historyList"));
        // Without a list the loop does not run and the result is empty.
        for (int i = 0; list && i < list->rowCount(); ++i)
            names << list->data(list->index(i), AudioHistoryList::NameRole).toString();
        return names;
    }
};

TEST(AudioHistoryPage, TheFilterMatchesNameOrDetailIgnoringCaseButNotAccents) {
    HistoryPage page;
    AudioHistory& history = page.start();
    page.record(history, "Café Radio", "org.example.radio", 30);
    page.record(history, "Player", "com.example.player · /opt/Player", 60);
    page.record(history, "Calls", "org.example.meet · Web Content", 90);
    page.showPage(history);
    EXPECT_EQ(page.shownNames(), (QStringList{"Café Radio", "Player", "Calls"}));
    EXPECT_EQ(page.text("entryCount"), QStringLiteral("3 entries"));

    page.type(QStringLiteral("PLAY"));
    EXPECT_EQ(page.shownNames(), QStringList{"Player"});
    // One match takes the singular; 3 and 0 take "entries".
    EXPECT_EQ(page.text("entryCount"), QStringLiteral("1 entry"));
    EXPECT_TRUE(page.shown("clearFilterButton"));

    struct Case {
        const char* filter;
        QStringList names;
    };
    // The decomposed filter has five characters against the four of "Café", so it can match only
    // if both are brought to one form before comparing. "cafe" must still fail after that step.
    const Case cases[] = {
        {"web content", {"Calls"}},        // by the detail alone
        {"cafe", {}},                      // accents count
        {"CAFÉ", {"Café Radio"}},          // letter case does not
        {"Cafe\u0301", {"Café Radio"}},    // a decomposed é is the same letter
        {"   ", {"Café Radio", "Player", "Calls"}},  // only spaces filter nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        // Each pass clears what the one before it typed; the first clears "PLAY". The button is
        // shown only while the field holds text.
        page.click("clearFilterButton");
        EXPECT_FALSE(page.shown("clearFilterButton"));
        page.type(QString::fromUtf8(c.filter));
        EXPECT_EQ(page.shownNames(), c.names);
        // This holds for the three spaces too: they filter nothing, but the field is not empty.
        EXPECT_TRUE(page.shown("clearFilterButton"));
    }

    // Nothing matches: an empty list, a count of 0, and no empty-state view.
    page.click("clearFilterButton");
    page.type(QStringLiteral("nothing like it"));
    EXPECT_EQ(page.text("entryCount"), QStringLiteral("0 entries"));
    // The empty state depends on the history and not on the matches, so a filter without hits
    // leaves the empty list in view.
    EXPECT_TRUE(page.shown("entryList"));
    EXPECT_FALSE(page.shown("emptyState"));
}

TEST(AudioHistoryPage, ClearingAsksFirstAndEmptiesTheWholeHistoryEvenBehindAFilter) {
    HistoryPage page;
    AudioHistory& history = page.start();
    page.record(history, "Player", "com.example.player", 30);
    page.record(history, "Calls", "org.example.meet", 60);
    page.showPage(history);
    // Hides both entries, which shows that the clear button goes by the history and not by the
    // visible rows.
    page.type(QStringLiteral("nothing like it"));
    ASSERT_TRUE(page.item("clearHistoryButton")->isEnabled());

    page.click("clearHistoryButton");
    ASSERT_TRUE(page.shown("clearConfirmationContent"));
    page.click("cancelClearButton");
    EXPECT_FALSE(page.shown("clearConfirmationContent"));
    // Cancelling must leave both entries in place.
    EXPECT_EQ(history.entries().size(), 2u);
    // The page keeps the open question in this property. It has to drop back after either answer,
    // so that the next click can ask again.
    EXPECT_FALSE(page.root->property("confirmClear").toBool());

    page.click("clearHistoryButton");
    page.click("confirmClearButton");
    EXPECT_TRUE(history.entries().empty());
    // The stored history is removed altogether, not replaced by an empty list.
    EXPECT_FALSE(page.world.defaults.hasObject(std::string(RecentAudioHistoryStore::historyKey)));
    EXPECT_TRUE(history.enabled());
    EXPECT_FALSE(page.root->property("confirmClear").toBool());
    EXPECT_TRUE(page.shown("emptyState"));
    EXPECT_EQ(page.text("emptyTitle"), QStringLiteral("No recent audio"));
    EXPECT_FALSE(page.item("clearHistoryButton")->isEnabled());

    // Saving stays on: new sounds appear again (behind the filter, which stays as typed).
    page.record(history, "Player", "com.example.player", 1);
    EXPECT_EQ(history.entries().size(), 1u);
    // The old filter still hides the new entry, yet the list returns because the history is no
    // longer empty.
    EXPECT_TRUE(page.shown("entryList"));
    page.click("clearFilterButton");
    EXPECT_EQ(page.shownNames(), QStringList{"Player"});
}

TEST(AudioHistoryPage, TheSavingSwitchStopsRecordingAndForgetsWhatWasKeptWithoutAsking) {
    HistoryPage page;
    AudioHistory& history = page.start();
    page.record(history, "Player", "com.example.player", 30);
    page.showPage(history);
    // The pointer is kept for the whole test, so the switch item has to stay in place while the
    // page changes around it.
    QQuickItem* saving = page.child(page.item("savingRow"), "switch");
    ASSERT_TRUE(saving->property("on").toBool());

    page.click(saving);
    EXPECT_FALSE(history.enabled());
    EXPECT_FALSE(saving->property("on").toBool());
    EXPECT_FALSE(page.shown("clearConfirmationContent"));
    EXPECT_TRUE(history.entries().empty());
    EXPECT_EQ(page.text("emptyTitle"), QStringLiteral("History is off"));
    EXPECT_EQ(page.world.defaults.boolean(std::string(RecentAudioHistoryStore::flagKey)), false);

    // Recording while saving is off must be dropped by the history itself, whatever the page
    // shows.
    page.record(history, "Calls", "org.example.meet", 1);
    EXPECT_TRUE(history.entries().empty());
    EXPECT_FALSE(page.item("clearHistoryButton")->isEnabled());

    page.click(saving);
    EXPECT_TRUE(history.enabled());
    // Switching back on does not bring the old entry back: the page is still empty, only under its
    // other title.
    EXPECT_EQ(page.text("emptyTitle"), QStringLiteral("No recent audio"));
    page.record(history, "Calls", "org.example.meet", 1);
    EXPECT_EQ(page.shownNames(), QStringList{"Calls"});
}

TEST(AudioHistoryPage, AgesReadInWholeUnits) {
    // Ages are cut down, not rounded: 59.9 stays at 59 seconds, and 3599 / 60 = 59.98 gives 59
    // minutes. A larger unit starts exactly at its length, as 60 shows for the minute and 86400
    // for the day, and a value of one takes the singular.
    const struct {
        double seconds;
        const char* text;
    } cases[] = {{0, "0 seconds ago"},    {1, "1 second ago"},    {59.9, "59 seconds ago"}, {60, "1 minute ago"},
                 {3599, "59 minutes ago"}, {7200, "2 hours ago"}, {86400, "1 day ago"}};
    for (const auto& c : cases) EXPECT_EQ(AudioHistoryList::ageText(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
}

}  // namespace
}  // namespace tonlark::testing
