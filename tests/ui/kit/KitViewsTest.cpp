#include <gtest/gtest.h>

#include "tests/support/QuickScene.h"

namespace tonlark {
namespace {

using test::QuickScene;

TEST(KitSmoke, Loads) {
    QuickScene scene({.dark = true});
    auto* root = scene.load(R"(
Column {
    StatusBadge { objectName: "badge"; text: "Live"; tone: StatusBadge.Live; showDot: true }
    StudioPrimaryButton { text: "Start" }
    StudioSecondaryButton { text: "Later"; tintColor: Theme.caution }
    TonlarkLogoMark { size: 40 }
    ActivityMeterView { fraction: 0.5 }
    MuteToggleButton { muted: true; helpText: "Mute" }
    InfoPopoverButton { message: "Hello" }
    SectionEyebrow { title: "Playing"; count: 3 }
    SettingsCard { width: 300; title: "Card"; icon: Symbol.name("waveform"); Text { text: "Body" } }
    HoverRow { width: 200; height: 30; isSelected: true; showsAccentBar: true }
}
)");
    ASSERT_NE(root, nullptr);
    scene.grab().save("/tmp/smoke.png");
}

}  // namespace
}  // namespace tonlark
