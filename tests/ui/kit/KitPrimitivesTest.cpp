/*
 * Drives the kit's buttons, loader, text field and popups much as a user or an assistive tool
 * would. Tests load a QML snippet into a fresh QuickScene, act on it with mouse, key or
 * accessibility events or by setting properties, and read the result from items looked up by
 * objectName. In the button snippet the handlers raise counters on the root, which tell whether an
 * event got through. Input is followed by a settle before anything is read, and tests that rely on
 * the keyboard activate the window first, because active focus depends on it.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QTest>

#include "tests/support/QuickScene.h"

namespace tonlark {
namespace {

using test::QuickScene;

// Every kind of kit button in one row, each counting its clicks and right-clicks.
const char* const buttons = R"(
Row {
    spacing: 10
    padding: 10
    property int clicks: 0
    property int secondary: 0
    KitButton { objectName: "plain"; width: 40; height: 24; accessibleName: "Plain"
                onClicked: parent.clicks++; onSecondaryClicked: parent.secondary++ }
    StudioPrimaryButton { objectName: "primary"; text: "Primary"; onClicked: parent.clicks++ }
    StudioSecondaryButton { objectName: "secondaryButton"; text: "Secondary"; onClicked: parent.clicks++ }
    MuteToggleButton { objectName: "mute"; accessibilityLabel: "Mute Player"; helpText: "Mute"
                       onClicked: parent.clicks++; onSecondaryClicked: parent.secondary++ }
    KitButton { objectName: "off"; width: 40; height: 24; enabled: false; accessibleName: "Off"
                onClicked: parent.clicks++ }
}
)";

// The enabled buttons in the order the row declares them, which is also the order Tab visits them.
// The keyboard test indexes this list and its key list together, so a further button needs an
// entry in both and a longer loop.
const char* const names[] = {"plain", "primary", "secondaryButton", "mute"};

// Sends one key click per QChar with no real key code, only the text, so the result does not
// depend on a keyboard layout. The events go to the window, which passes them to the item with
// active focus: focus the field first, or the text ends up elsewhere.
void typeText(QuickScene& scene, const QString& text) {
    for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, &scene.window(), Qt::Key_unknown, QString(c), {});
    scene.settle();
}

// Clicks the middle of an item with the given button, then settles so that callers can read the
// counters straight away. The centre is worked out at the time of the call, so the item must
// already be laid out.
void clickWith(QuickScene& scene, QQuickItem* item, Qt::MouseButton button) {
    QTest::mouseClick(&scene.window(), button, {}, QuickScene::centre(item).toPoint());
    scene.settle();
}

// The buttons share the row's counter, so each round compares with the value read at its start.
// Right and middle clicks go first and must leave it alone; the left click then adds exactly one.
TEST(KitButtons, OnlyTheLeftButtonClicksAndARightClickIsReportedApart) {
    QuickScene scene;
    auto* root = scene.load(buttons);
    ASSERT_NE(root, nullptr);
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const int before = root->property("clicks").toInt();
        clickWith(scene, scene.find(name), Qt::RightButton);
        clickWith(scene, scene.find(name), Qt::MiddleButton);
        EXPECT_EQ(root->property("clicks").toInt(), before);
        clickWith(scene, scene.find(name), Qt::LeftButton);
        EXPECT_EQ(root->property("clicks").toInt(), before + 1);
    }
    EXPECT_EQ(root->property("secondary").toInt(), 2);  // the plain button's and the mute button's
}

TEST(KitButtons, TabReachesEachInOrderWithTheRingAndReturnEnterAndSpacePressIt) {
    QuickScene scene;
    auto* root = scene.load(buttons);
    ASSERT_NE(root, nullptr);
    scene.window().requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&scene.window()));
    // A click leaves the focus where it was.
    clickWith(scene, scene.find("plain"), Qt::LeftButton);
    // Had the click moved the focus here, the first Tab below would land on "primary", while
    // names[0] expects "plain".
    EXPECT_FALSE(scene.find("plain")->hasActiveFocus());

    // Already 1 from the click above, so the four rounds expect 2, 3, 4 and 5.
    int clicks = root->property("clicks").toInt();
    // Round i tabs to names[i] and presses it with keys[i]: Return on "plain", Enter on "primary",
    // Space on "secondaryButton" and Return on "mute".
    const Qt::Key keys[] = {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_Return};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(names[i]);
        QTest::keyClick(&scene.window(), Qt::Key_Tab);
        scene.settle();
        QQuickItem* button = scene.find(names[i]);
        ASSERT_TRUE(button->hasActiveFocus());
        // Looked up from the button itself, because the other buttons have a ring of the same
        // name.
        auto* ring = button->findChild<QQuickItem*>("focusRing");
        ASSERT_NE(ring, nullptr);
        EXPECT_TRUE(ring->isVisible());
        // The ring has to reach beyond the button's sides; one that merely filled the button would
        // fail here.
        EXPECT_GT(ring->width(), button->width());
        QTest::keyClick(&scene.window(), keys[i]);
        scene.settle();
        EXPECT_EQ(root->property("clicks").toInt(), ++clicks);
    }
    // The disabled button is skipped: Tab wraps to the first.
    QTest::keyClick(&scene.window(), Qt::Key_Tab);
    scene.settle();
    EXPECT_TRUE(scene.find("plain")->hasActiveFocus());
    // A pointer click shows no ring.
    EXPECT_FALSE(scene.find("mute")->findChild<QQuickItem*>("focusRing")->isVisible());
}

TEST(KitButtons, ThePressActionDoesWhatAClickDoesAndNothingWhenDisabled) {
    QuickScene scene;
    auto* root = scene.load(buttons);
    ASSERT_NE(root, nullptr);
    for (const char* name : {"plain", "primary", "mute", "off"}) {
        SCOPED_TRACE(name);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(scene.find(name));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->role(), QAccessible::Button);
        EXPECT_FALSE(a->text(QAccessible::Name).isEmpty());
        // A disabled button reads as disabled, and offers no action.
        const bool off = QByteArray(name) == "off";
        EXPECT_EQ(a->state().disabled, off);
        ASSERT_NE(a->actionInterface(), nullptr);
        EXPECT_EQ(a->actionInterface()->actionNames().isEmpty(), off);
        // removeDuplicates() returns how many entries it dropped, so 0 means that no action is
        // listed twice.
        EXPECT_EQ(a->actionInterface()->actionNames().removeDuplicates(), 0);
        const int before = root->property("clicks").toInt();
        // Sent to the disabled button as well: its interface still exists, but the press must
        // leave the counter as it was.
        a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        scene.settle();
        EXPECT_EQ(root->property("clicks").toInt(), before + (QByteArray(name) == "off" ? 0 : 1));
    }
}

// A button's tooltip is made when the pointer comes to rest on it, follows its help text and is
// released when the pointer leaves; the other buttons keep none.
TEST(KitButtons, TheTooltipExistsOnlyWhileThePointerRestsOnItsButton) {
    QuickScene scene;
    auto* root = scene.load(buttons);
    ASSERT_NE(root, nullptr);
    QQuickItem* mute = scene.find("mute");
    // Searches the tree anew on each call, so it gives the tooltips alive at that moment,
    // whichever button they belong to.
    const auto tips = [root] { return root->findChildren<QObject*>(QStringLiteral("toolTip")); };
    EXPECT_TRUE(tips().isEmpty());

    QTest::mouseMove(&scene.window(), QuickScene::centre(mute).toPoint());
    scene.settle();
    // A fatal check, since front() below needs a list that is not empty.
    ASSERT_EQ(tips().size(), 1);
    QObject* tip = tips().front();
    EXPECT_EQ(tip->property("text").toString(), QStringLiteral("Mute"));
    EXPECT_FALSE(tip->property("visible").toBool());  // the tooltip's delay runs first
    // Polls for up to 2000 ms, so the test does not rest on the exact length of the delay, only on
    // its being shorter than that.
    QTRY_VERIFY_WITH_TIMEOUT(tip->property("visible").toBool(), 2000);
    // The same tip object is read again, so the new text has to reach the existing tooltip; a copy
    // taken when it was made would still say "Mute".
    mute->setProperty("helpText", QStringLiteral("Unmute"));
    EXPECT_EQ(tip->property("text").toString(), QStringLiteral("Unmute"));

    // The "plain" button has no help text in this snippet, so an empty list means both that the
    // mute button's tooltip is gone and that this one has made none.
    QTest::mouseMove(&scene.window(), QuickScene::centre(scene.find("plain")).toPoint());
    scene.settle();
    EXPECT_TRUE(tips().isEmpty());
}

// A kit button reads as a plain button by default and as a check box once it is checkable. An
// explicit accessibleRole wins over that, as the "tab" case shows: it is checkable and still reads
// as a page tab.
TEST(KitButtons, AKindOfButtonReadsAsItsOwnRole) {
    QuickScene scene;
    auto* root = scene.load(R"(
Row {
    KitButton { objectName: "push"; accessibleName: "Push" }
    KitButton { objectName: "check"; accessibleName: "Check"; checkable: true }
    KitButton { objectName: "tab"; accessibleName: "Tab"; checkable: true; accessibleRole: Accessible.PageTab }
    KitButton { objectName: "menu"; accessibleName: "Menu"; accessibleRole: Accessible.ButtonMenu }
}
)");
    ASSERT_NE(root, nullptr);
    const struct {
        const char* name;
        QAccessible::Role role;
    } cases[] = {{"push", QAccessible::Button},
                 {"check", QAccessible::CheckBox},
                 {"tab", QAccessible::PageTab},
                 {"menu", QAccessible::ButtonMenu}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(scene.find(c.name));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->role(), c.role);
    }
}

// The loader makes a component of a file whose components are bound to it, which Qt 6.4's
// Loader refuses (with a warning, which fails the test), and sizes it as a Loader does.
TEST(KitLoader, MakesABoundComponentWhileActiveAndSizesLikeALoader) {
    QuickScene scene;
    auto* root = scene.load(R"(pragma ComponentBehavior: Bound
Item {
    id: host
    width: 300; height: 200
    property string word: "first"
    property bool on: true
    KitLoader {
        objectName: "sized"; width: 120; height: 40; active: host.on
        sourceComponent: Item { objectName: "sizedItem"; property string word: host.word; implicitWidth: 10; implicitHeight: 10 }
    }
    KitLoader {
        objectName: "unsized"; y: 50
        sourceComponent: Item { objectName: "unsizedItem"; implicitWidth: 70; implicitHeight: 30 }
    }
}
)");
    ASSERT_NE(root, nullptr);
    auto* sized = scene.find("sizedItem");
    ASSERT_NE(sized, nullptr);
    // The word comes from host, an id outside the component, so this shows that the made item can
    // reach the file around it.
    EXPECT_EQ(sized->property("word").toString(), QStringLiteral("first"));
    // A loader with a size of its own passes it on: 120 x 40 replaces the item's implicit 10 x 10.
    // Without one the size travels the other way, and the second loader takes its item's implicit
    // 70 x 30.
    EXPECT_EQ(sized->size(), QSizeF(120, 40));
    auto* unsized = scene.find("unsized");
    EXPECT_EQ(unsized->size(), QSizeF(70, 30));
    EXPECT_EQ(unsized->property("item").value<QObject*>(), scene.find("unsizedItem"));

    root->setProperty("word", QStringLiteral("second"));
    EXPECT_EQ(sized->property("word").toString(), QStringLiteral("second"));
    // Switching active off removes the item, so the pointer in sized must not be used from here
    // on; the lines below look the item up again.
    root->setProperty("on", false);
    EXPECT_EQ(scene.find("sized")->property("item").value<QObject*>(), nullptr);
    EXPECT_EQ(root->findChild<QQuickItem*>("sizedItem"), nullptr);
    root->setProperty("on", true);
    ASSERT_NE(root->findChild<QQuickItem*>("sizedItem"), nullptr);
    // This is a new item, and its binding reads the host's present word, not the "first" that its
    // predecessor started with.
    EXPECT_EQ(root->findChild<QQuickItem*>("sizedItem")->property("word").toString(), QStringLiteral("second"));
}

TEST(KitTextField, HasASizeShowsItsPlaceholderAndTakesTypedText) {
    QuickScene scene;
    auto* root = scene.load(R"(
Item {
    width: 300; height: 80
    KitTextField { objectName: "field"; x: 10; y: 10; placeholderText: "Scene name" }
}
)");
    ASSERT_NE(root, nullptr);
    auto* field = scene.find("field");
    // The snippet gives the field a position but no size, so these are lower bounds on its own
    // default size.
    EXPECT_GE(field->height(), 20);
    EXPECT_GE(field->width(), 100);
    auto* placeholder = scene.find("placeholder");
    EXPECT_TRUE(placeholder->isVisible());
    EXPECT_EQ(placeholder->property("text").toString(), QStringLiteral("Scene name"));
    scene.window().requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&scene.window()));
    // Unlike the kit's buttons, the field takes the focus from a click, and typeText needs it
    // there.
    scene.click(QuickScene::centre(field));
    ASSERT_TRUE(field->hasActiveFocus());
    typeText(scene, QStringLiteral("Night"));
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("Night"));
    EXPECT_FALSE(placeholder->isVisible());
    // The placeholder gives way to typed text on screen but remains the accessible name, which is
    // still "Scene name" while the field holds "Night".
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(field);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Scene name"));
}

// A popup and a menu opened near the window's corner stay inside it, sized to their content; the
// dialog takes the focus for its field; all three close when the window hides.
TEST(KitPopups, OpenInsideTheirWindowFocusedAndCloseWithIt) {
    // The corner item sits at (300, 220) in a 320 x 240 scene. Left where it is anchored, the
    // popup's 260-wide text would run to x = 560, and its top would be at y = 230 with only 10
    // left below, so it passes the containment check only if it is moved.
    QuickScene scene;
    auto* root = scene.load(R"(
Item {
    width: 320; height: 240
    property alias popup: popup
    property alias menu: menu
    property alias dialog: dialog
    Item {
        id: corner
        x: 300; y: 220; width: 10; height: 10
        KitPopup {
            id: popup
            y: parent.height
            contentItem: Text { text: "A rather long line of text in a popup"; width: 260 }
        }
        KitMenu {
            id: menu
            KitMenuItem { text: "Restore normal audio and clear remembered controls…" }
            KitMenuSeparator { objectName: "separator" }
            KitMenuItem { text: "Short" }
        }
    }
    KitDialog {
        id: dialog
        initialFocus: dialogField
        contentItem: Column {
            spacing: 8
            Text { text: "Rename group" }
            KitTextField { id: dialogField; objectName: "dialogField"; placeholderText: "Group name" }
        }
    }
}
)");
    ASSERT_NE(root, nullptr);
    scene.window().requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&scene.window()));
    const QRectF window(0, 0, 320, 240);
    // Each string is both the trace label and the name of the root's alias for that popup. The
    // three take turns in one scene, so a round has to leave the window shown and active for the
    // next.
    for (const char* name : {"popup", "menu", "dialog"}) {
        SCOPED_TRACE(name);
        QObject* popup = root->property(name).value<QObject*>();
        ASSERT_NE(popup, nullptr);
        QMetaObject::invokeMethod(popup, "open");
        scene.settle();
        // property() yields an invalid value, which reads as false, where a type lacks the name,
        // so either property is enough.
        ASSERT_TRUE(popup->property("opened").toBool() || popup->property("visible").toBool());
        // The parent of the content is measured, not the content, so whatever surrounds it has to
        // fit in the window too.
        auto* item = popup->property("contentItem").value<QQuickItem*>()->parentItem();  // the popup's own item
        ASSERT_NE(item, nullptr);
        const QRectF shown(item->mapToScene(QPointF()), item->size());
        EXPECT_TRUE(window.contains(shown)) << shown.x() << "," << shown.y() << " " << shown.width() << "x"
                                            << shown.height();
        // Keeps a popup that collapsed to almost nothing from passing the containment check.
        EXPECT_GT(shown.height(), 20);
        if (QByteArray(name) == "dialog") {
            // No click comes first: opening alone must focus the initialFocus field, and the typed
            // text confirms that keys arrive there.
            EXPECT_TRUE(scene.find("dialogField")->hasActiveFocus());
            typeText(scene, QStringLiteral("Voices"));
            EXPECT_EQ(scene.find("dialogField")->property("text").toString(), QStringLiteral("Voices"));
        }
        if (QByteArray(name) == "menu") {
            // Wide enough for its longest entry; the separator is a hairline.
            EXPECT_GT(shown.width(), 250);
            auto* hairline = popup->findChild<QQuickItem*>("hairline");
            ASSERT_NE(hairline, nullptr);
            EXPECT_EQ(hairline->height(), 1);
        }
        // Hiding the window has to close the popup by itself; nothing here asks the popup to
        // close.
        scene.window().hide();
        scene.settle();
        EXPECT_FALSE(popup->property("visible").toBool());
        scene.window().show();
        scene.window().requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&scene.window()));
    }
}

}  // namespace
}  // namespace tonlark
