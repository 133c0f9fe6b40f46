#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

#include "model/MixerSection.h"
#include "ui/window/ModelWatch.h"

namespace tonlark {

class AppModel;
class ScheduledWork;

// What the mixer window's frame, sidebar and detail column show, and what their controls do,
// over the running model. Every action reads the model when it runs.
//
// Set `model` once; `selection` is a requested section tag ("groups", "ducking", "listening",
// "shortcut" or a section's raw value), applied by applyRequestedSection when the window comes
// on screen. `windowActive` is the window's key state, which the review check reads.
// Not final: the QML engine derives from the types it creates.
class MixerWorkspaceState : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QObject* model READ modelObject WRITE setModelObject NOTIFY modelChanged)
    Q_PROPERTY(QObject* workspace READ workspaceObject NOTIFY modelChanged)
    Q_PROPERTY(QObject* history READ historyObject NOTIFY modelChanged)
    Q_PROPERTY(QString selection READ selection WRITE setSelection NOTIFY selectionChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection WRITE setHasSelection NOTIFY selectionChanged)
    Q_PROPERTY(bool windowActive READ windowActive WRITE setWindowActive NOTIFY windowActiveChanged)

    // A value of Section.
    Q_PROPERTY(int section READ section NOTIFY stateChanged)
    Q_PROPERTY(QString sectionTitle READ sectionTitle NOTIFY stateChanged)
    Q_PROPERTY(bool showsInspectorButton READ showsInspectorButton NOTIFY stateChanged)
    Q_PROPERTY(QString inspectorHelpText READ inspectorHelpText NOTIFY stateChanged)
    Q_PROPERTY(bool showsHeaderBar READ showsHeaderBar NOTIFY stateChanged)
    // The header bar's trailing controls: the quick-mix controls, else "Enable discovery".
    Q_PROPERTY(bool showsQuickMix READ showsQuickMix NOTIFY stateChanged)

    // The sidebar.
    Q_PROPERTY(int controlledCount READ controlledCount NOTIFY stateChanged)
    Q_PROPERTY(bool scenesIndicator READ scenesIndicator NOTIFY stateChanged)
    Q_PROPERTY(bool automationIndicator READ automationIndicator NOTIFY stateChanged)
    Q_PROPERTY(bool historyIndicator READ historyIndicator NOTIFY stateChanged)
    // A value of FooterStatus, with its two lines.
    Q_PROPERTY(int footerStatus READ footerStatus NOTIFY stateChanged)
    Q_PROPERTY(QString footerTitle READ footerTitle NOTIFY stateChanged)
    Q_PROPERTY(QString footerDetail READ footerDetail NOTIFY stateChanged)

    // The output-settings sheet.
    Q_PROPERTY(bool showsOutputSettings READ showsOutputSettings WRITE setShowsOutputSettings NOTIFY stateChanged)
    Q_PROPERTY(bool routesFirst READ routesFirst NOTIFY stateChanged)

public:
    enum Section { Mixer, Scenes, Automation, History, Settings };
    Q_ENUM(Section)
    enum FooterStatus { ControlPaused, DiscoveryActive, DiscoveryOff };
    Q_ENUM(FooterStatus)

    // The section a requested tag stands for.
    static MixerSection sectionForTag(const QString& tag);
    // The number of listed rows (playing, recent and waiting) under control.
    static int controlledCount(const AppModel& model);

    explicit MixerWorkspaceState(QObject* parent = nullptr);
    ~MixerWorkspaceState() override;

    QObject* modelObject() const;
    void setModelObject(QObject* model);
    QObject* workspaceObject() const;
    QObject* historyObject() const;
    QString selection() const { return selection_.value_or(QString()); }
    void setSelection(const QString& tag);
    bool hasSelection() const { return selection_.has_value(); }
    void setHasSelection(bool has);
    bool windowActive() const { return windowActive_; }
    void setWindowActive(bool active);

    int section() const;
    QString sectionTitle() const;
    bool showsInspectorButton() const;
    QString inspectorHelpText() const;
    bool showsHeaderBar() const;
    bool showsQuickMix() const;
    int controlledCount() const;
    bool scenesIndicator() const;
    bool automationIndicator() const;
    bool historyIndicator() const;
    int footerStatus() const;
    QString footerTitle() const;
    QString footerDetail() const;
    bool showsOutputSettings() const;
    // Writes the model's field only when the value differs.
    void setShowsOutputSettings(bool shows);
    bool routesFirst() const;

    // The sidebar's rows: switches the section; choosing History refreshes the history, every time.
    Q_INVOKABLE void selectSection(int section);
    // The toolbar's "App Details": closes the inspector, or opens it on the first listed app.
    Q_INVOKABLE void toggleInspector();
    // When the window comes on screen.
    Q_INVOKABLE void applyRequestedSection();
    // The header bar's "Enable discovery".
    Q_INVOKABLE void enableDiscovery();

    // Asks the desktop for a rating; by default emits reviewRequested.
    std::function<void()> requestReview;
    // The review check's delay after a saved scene was applied, seconds of the continuous clock.
    static constexpr double reviewDelay = 2;

signals:
    void modelChanged();
    void selectionChanged();
    void windowActiveChanged();
    void stateChanged();
    void reviewRequested();

private:
    void sceneApplied();
    void checkReview();

    QPointer<AppModel> model_;
    std::optional<QString> selection_;
    bool windowActive_ = false;
    ModelWatch watch_;
    QMetaObject::Connection sceneTick_;
    std::vector<std::shared_ptr<ScheduledWork>> pendingReviews_;
};

}  // namespace tonlark
