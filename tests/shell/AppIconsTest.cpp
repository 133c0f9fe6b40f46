// The rows show applications' own icons from the desktop's icon theme: a playing application's,
// and that of a pinned application that is not playing, named by its desktop entry. The entry
// and the icons are installed in a data folder of the test's own, the only one the desktop has.
// Event sounds show on the system-sounds row, with its bell.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <fstream>

#include "platform/icons/IconTheme.h"
#include "platform/workspace/DesktopEntries.h"
#include "shell/AppListsFixture.h"
#include "support/TemporaryFolder.h"

namespace tonlark::testing {
namespace {

// The test's data folder, named before the icon theme is first read.
const TemporaryFolder& dataFolder() {
    static const TemporaryFolder folder;
    static const bool named = qputenv("XDG_DATA_DIRS", QByteArray::fromStdString(folder.path().string()));
    (void)named;
    return folder;
}

void write(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// A 48-pixel icon of one colour in the hicolor theme.
void installIcon(const std::string& name, QColor colour) {
    const auto folder = dataFolder() / "icons/hicolor/48x48/apps";
    std::filesystem::create_directories(folder);
    QImage image(48, 48, QImage::Format_ARGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString((folder / (name + ".png")).string())));
}

const DesktopIconTheme& desktopIcons() {
    (void)dataFolder();
    static const DesktopIconTheme theme;
    return theme;
}

class AppIcons : public AppListsTest {
public:
    AppIcons() : AppListsTest(&desktopIcons()) {}

    // The colour the window shows at the middle of the row's icon.
    QColor iconColour(const std::string& id) {
        QQuickItem* icon = inRow(id, "appIcon");
        if (!icon) return {};
        const QPointF middle = icon->mapToScene(QPointF(icon->width() / 2, icon->height() / 2));
        return window->grabWindow().pixelColor(middle.toPoint());
    }
};

TEST_F(AppIcons, RowsShowTheIconsTheDesktopNamesForTheirApplications) {
    write(dataFolder() / "icons/hicolor/index.theme",
          "[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps\n\n[48x48/apps]\nSize=48\nContext=Applications\n"
          "Type=Fixed\n");
    // Player names its icon by its identity; the station, which is not playing, by its entry.
    installIcon(playerID, QColor(255, 0, 0));
    installIcon("radio-station", QColor(0, 0, 255));
    write(dataFolder() / "applications/org.example.Station.desktop",
          "[Desktop Entry]\nType=Application\nName=Station\nIcon=radio-station\nExec=station %U\n");
    const auto station = DesktopEntries({dataFolder().path()}).find("org.example.Station");
    ASSERT_TRUE(station);
    w.world.workspace.install(*station);
    mixer().rememberApp("org.example.Station", "Station");
    mixer().updateListening([](ListeningSettings& s) { s.pinnedApps.insert("org.example.Station"); });

    loadPanel();
    QQuickItem* playerImage = inRow(playerID, "appIconImage");
    ASSERT_TRUE(shown(playerImage));
    EXPECT_EQ(playerImage->property("source").toUrl(), QUrl(QStringLiteral("image://appicon/com.example.player")));
    EXPECT_EQ(iconColour(playerID), QColor(255, 0, 0));

    QQuickItem* stationImage = inRow("org.example.Station", "appIconImage");
    ASSERT_TRUE(shown(stationImage));
    EXPECT_EQ(iconColour("org.example.Station"), QColor(0, 0, 255));

    // Radio's icon is not installed: its row shows the generic application symbol.
    EXPECT_FALSE(shown(inRow(radioID, "appIconImage")));
    EXPECT_EQ(stateOf(radioID)->iconSymbol(), QStringLiteral("app"));
}

TEST_F(AppIcons, AnApplicationsEventSoundsAreOnTheSystemSoundsRow) {
    // A chat application plays nothing but its notification sounds.
    AudioProcessSpec chat = playerHelper(300);
    chat.bundleID = "org.example.Chat";
    chat.executablePath = "/usr/bin/chat";
    chat.localizedName = "Chat";
    chat.mediaRole = "event";
    w.audio.addProcess(chat);
    w.world.table.add({chat.pid, chat.parentPid, chat.executablePath, chat.startTime});
    w.world.workspace.addApplication(SimulatedWorkspace::application(chat));
    loadPanel();
    run(1.5);

    const std::string id = "pid:300:" + std::to_string(chat.startTime);
    ASSERT_TRUE(shown(row(id)));
    ASSERT_NE(w.row(id), nullptr);
    EXPECT_EQ(w.row(id)->name(), "System Sounds");
    EXPECT_EQ(stateOf(id)->iconSymbol(), QStringLiteral("bell.fill"));
    EXPECT_FALSE(shown(inRow(id, "appIconImage")));
    EXPECT_EQ(model().rowForID("org.example.Chat"), nullptr);
    for (const MixerApp& app : mixer().library().apps) EXPECT_NE(app.id, "org.example.Chat");
}

}  // namespace
}  // namespace tonlark::testing
