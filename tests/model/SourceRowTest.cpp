/*
 * Checks how a mixer row takes its texts, icon and flags from a discovered source, when its
 * setters notify, and how its playing and high-peak flags come from activity dates compared with a
 * clock. The rows share one helper source and use a manual clock, so time moves only when a test
 * advances it and the limits can be checked exactly. The last test is separate and covers the
 * conversion of mixer sections to and from their raw values.
 */
#include "model/SourceRow.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "engine/AudioSourceDiscovery.h"
#include "model/MixerSection.h"

namespace tonlark {
namespace {

// Leaving out both arguments gives a source without detail or icon name, which makes the row use
// its fallbacks. The id is the same for every source built here.
AudioSource source(std::optional<std::string> detail = std::nullopt, std::optional<std::string> icon = std::nullopt) {
    AudioSource s;
    s.id = "com.example.player";
    s.name = "Player";
    s.detail = std::move(detail);
    s.iconName = std::move(icon);
    s.fallbackSymbol = "bell.fill";
    s.canControl = true;
    return s;
}

TEST(SourceRowTest, StartsFromTheSource) {
    ManualClock clock;
    const SourceRow plain(source(), clock);
    EXPECT_EQ(plain.id(), "com.example.player");
    EXPECT_EQ(plain.name(), "Player");
    EXPECT_EQ(plain.detail(), "Player");  // no detail: the name
    // Without an icon name the fallback symbol is used, under the prefix "symbol:". Below, a plain
    // name gets the prefix "theme:", while a file path is passed on unchanged.
    EXPECT_EQ(plain.icon(), "symbol:bell.fill");
    EXPECT_EQ(plain.status(), "Waiting for signal");
    EXPECT_TRUE(plain.canControl());
    EXPECT_FALSE(plain.controlling());
    EXPECT_EQ(plain.setting(), VolumeSetting(1, false, 0));

    const SourceRow app(source("Helper of Player", "org.example.Player"), clock);
    EXPECT_EQ(app.detail(), "Helper of Player");
    EXPECT_EQ(app.icon(), "theme:org.example.Player");  // a name in the icon theme
    // Both rows have the same id, so the token tells apart row objects, not sources.
    EXPECT_NE(app.historyToken(), plain.historyToken());
    EXPECT_EQ(SourceRow(source(std::nullopt, "/opt/player/player.png"), clock).icon(), "/opt/player/player.png");
}

TEST(SourceRowTest, FieldsNotifyOnlyWhenTheyChange) {
    ManualClock clock;
    SourceRow row(source(), clock);
    QSignalSpy status(&row, &SourceRow::statusUpdated);
    QSignalSpy setting(&row, &SourceRow::settingUpdated);
    QSignalSpy controlling(&row, &SourceRow::controllingUpdated);
    // These three calls repeat the values a new row starts with, so no signal may follow.
    row.setStatus("Waiting for signal");
    row.setSetting(VolumeSetting(1, false, 0));
    row.setControlling(false);
    EXPECT_EQ(status.count() + setting.count() + controlling.count(), 0);
    row.setStatus("No sound detected");
    row.setSetting(VolumeSetting(1, false, 0.5));
    row.setControlling(true);
    // The second call with the same value must not notify again, which keeps the count at 1.
    row.setControlling(true);
    EXPECT_EQ(status.count(), 1);
    EXPECT_EQ(setting.count(), 1);
    EXPECT_EQ(controlling.count(), 1);
}

TEST(SourceRowTest, DerivedFlagsFollowTheActivityAgainstTheCurrentDate) {
    ManualClock clock;
    const Date now = clock.now();
    struct Case {
        std::optional<double> soundAgo, highPeakAgo;  // seconds before now; negative: in the future
        bool playing, highPeak;
    };
    // Both limits are exclusive: a sound counts as playing for less than 2 seconds, so 1.99 passes
    // and 2.0 does not, and a high peak is recent for less than 5 seconds, so 4.9 passes and 5.0
    // does not.
    const Case cases[] = {
        {1.99, std::nullopt, true, false},
        {2.0, std::nullopt, false, false},
        {-3, -0.5, true, false},  // a sound in the future plays; a high peak in the future does not count
        {10, 4.9, false, true},
        {10, 5.0, false, false},
        {std::nullopt, std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        // A new row for each case keeps the flags of one case from leaking into the next.
        SourceRow row(source(), clock);
        Activity activity;
        // The sign is reversed to turn an age into a date: 1.99 becomes 1.99 seconds before now,
        // and -3 becomes 3 seconds after it. An absent age leaves the date unset.
        if (c.soundAgo) activity.lastSound = now.addingSeconds(-*c.soundAgo);
        if (c.highPeakAgo) activity.lastHighPeak = now.addingSeconds(-*c.highPeakAgo);
        row.setActivity(activity);
        EXPECT_EQ(row.isPlayingNow(), c.playing) << c.soundAgo.value_or(-1);
        EXPECT_EQ(row.hasRecentHighPeakNow(), c.highPeak) << c.highPeakAgo.value_or(-1);
    }
}

TEST(SourceRowTest, AnEqualActivityStillRefreshesTheFlags) {
    ManualClock clock;
    SourceRow row(source(), clock);
    Activity activity;
    activity.lastSound = clock.now();
    row.setActivity(activity);
    ASSERT_TRUE(row.isPlayingNow());
    QSignalSpy activitySpy(&row, &SourceRow::activityUpdated);
    QSignalSpy playing(&row, &SourceRow::isPlayingNowUpdated);
    clock.advance(3);
    // The activity is equal to the stored one, but the clock has moved 3 seconds, past the
    // 2-second limit. The setter must therefore recompute the flags even when it has no new
    // activity to announce; otherwise a row would seem to play on after its sound ended.
    row.setActivity(activity);
    EXPECT_EQ(activitySpy.count(), 0);
    EXPECT_FALSE(row.isPlayingNow());
    EXPECT_EQ(playing.count(), 1);
}

TEST(MixerSectionTest, RawValuesAndTitles) {
    EXPECT_EQ(mixerSectionFromRawValue("history"), MixerSection::history);
    EXPECT_EQ(mixerSectionFromRawValue("Mixer"), std::nullopt);
    // The round trip covers every listed section, so a section whose raw value cannot be read back
    // fails here.
    for (MixerSection section : allMixerSections) {
        EXPECT_EQ(mixerSectionFromRawValue(rawValue(section)), section);
    }
    EXPECT_EQ(title(MixerSection::automation), "Automation");
}

}  // namespace
}  // namespace tonlark
