#include <gtest/gtest.h>

#include "tests/support/QuickScene.h"

namespace tonlark {
namespace {

using test::QuickScene;

// A disabled fader swallows presses through a shield that covers it from an enabled ancestor; inside a
// Column the shield must not take a place of its own and push the fader's siblings down.
TEST(DisabledFader, InAColumnKeepsItsSiblingsInPlaceAndStillSwallowsPresses) {
    QuickScene scene;
    auto* root = scene.load(R"(
Item {
    width: 320; height: 140
    property int presses: 0
    MouseArea { anchors.fill: parent; onPressed: parent.presses++ }
    Column {
        spacing: 8
        PercentVolumeSlider { objectName: "fader"; width: 300; value: 0.5; enabled: false; label: "Off" }
        BipolarSlider { objectName: "balance"; width: 300; value: 0; enabled: false; label: "Balance" }
        Rectangle { objectName: "after"; width: 300; height: 10 }
    }
}
)");
    ASSERT_NE(root, nullptr);
    auto* fader = scene.find("fader");
    auto* balance = scene.find("balance");
    auto* after = scene.find("after");
    EXPECT_DOUBLE_EQ(balance->y(), fader->height() + 8);
    EXPECT_DOUBLE_EQ(after->y(), balance->y() + balance->height() + 8);
    scene.click(QuickScene::centre(fader));
    scene.click(QuickScene::centre(balance));
    EXPECT_EQ(root->property("presses").toInt(), 0);
    scene.click(QuickScene::scenePos(root, {310, 130}));
    EXPECT_EQ(root->property("presses").toInt(), 1);
}

}  // namespace
}  // namespace tonlark
