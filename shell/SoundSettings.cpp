/*
 * Walks a fixed list of programs in order of preference and starts the first one found, detached,
 * so that it keeps running after this process ends.
 */
#include "shell/SoundSettings.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace tonlark {

void openDesktopSoundSettings() {
    // The sound pages of the common desktops' settings, then the stand-alone mixers.
    const struct {
        const char* program;
        QStringList arguments;
    } candidates[] = {
        {"gnome-control-center", {QStringLiteral("sound")}},
        {"systemsettings", {QStringLiteral("kcm_pulseaudio")}},
        {"pavucontrol", {}},
        {"pavucontrol-qt", {}},
    };
    for (const auto& candidate : candidates) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(candidate.program));
        // An empty path means not installed: with only pavucontrol present, the first two
        // candidates are passed over.
        if (path.isEmpty()) continue;
        QProcess::startDetached(path, candidate.arguments);
        return;
    }
}

}  // namespace tonlark
