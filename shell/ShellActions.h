#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace tonlark {

class AppModel;

// What the shell's windows do when the user acts: each call reaches the model's current opener
// or operation at the moment of the click, never a copy taken when the view was built. Handed to
// every window the shell hosts as the property "shell".
class ShellActions final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The shell hands its windows their actions.")
    // The title of the mixer window's current section.
    Q_PROPERTY(QString mixerSectionTitle READ mixerSectionTitle NOTIFY mixerSectionTitleChanged)

public:
    // `model` must outlive it. `terminate` ends the program (its stop runs on the way out).
    ShellActions(AppModel& model, std::function<void()> terminate, QObject* parent = nullptr);

    // The mixer window on a section (the values of MixerSection).
    Q_INVOKABLE void openMixerSection(int section);
    Q_INVOKABLE void openMixer();
    Q_INVOKABLE void openSettings();
    Q_INVOKABLE void showDiagnostics();
    // The current support report (the diagnostics window's Refresh).
    Q_INVOKABLE QString supportReport() const;
    // Restores every application's normal sound, then ends the program.
    Q_INVOKABLE void quitRestoringAudio();
    // The desktop's sound settings, when one can be found.
    Q_INVOKABLE void openSoundSettings();

    QString mixerSectionTitle() const;

signals:
    void mixerSectionTitleChanged();

private:
    AppModel& model_;
    std::function<void()> terminate_;
};

}  // namespace tonlark
