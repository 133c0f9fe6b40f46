#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "ui/window/WindowEntryList.h"
#include "ui/window/ModelWatch.h"

namespace tonlark {

class AppModel;
struct AppGroup;

// The live mixer over the running model: the user's groups, the applications in no group, the
// application open in the inspector, a group another screen wants brought into view, and the
// two ways of making groups. Set `model` once. Not final: the QML engine derives from it.
class LiveMixerState : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QObject* model READ modelObject WRITE setModelObject NOTIFY modelChanged)
    // Keys are the groups' identifiers, names their names, in library order.
    Q_PROPERTY(QObject* groups READ groups CONSTANT)
    // The listed applications in no group, in the list's order.
    Q_PROPERTY(tonlark::WindowEntryList* ungrouped READ ungrouped CONSTANT)
    Q_PROPERTY(bool showsEmptyState READ showsEmptyState NOTIFY stateChanged)
    Q_PROPERTY(QString ungroupedTitle READ ungroupedTitle NOTIFY stateChanged)
    Q_PROPERTY(QString selectedAppId READ selectedAppId NOTIFY stateChanged)
    Q_PROPERTY(bool hasInspector READ hasInspector NOTIFY stateChanged)
    Q_PROPERTY(QString inspectorAppId READ inspectorAppId NOTIFY stateChanged)
    Q_PROPERTY(QString inspectorAppName READ inspectorAppName NOTIFY stateChanged)
    // The identifier of a group to scroll to; empty when none is asked for.
    Q_PROPERTY(QString groupToReveal READ groupToReveal NOTIFY stateChanged)

public:
    explicit LiveMixerState(QObject* parent = nullptr);

    // A name a prompt may submit: not empty once trimmed of white space and line breaks.
    Q_INVOKABLE static bool acceptsName(const QString& name);

    QObject* modelObject() const;
    void setModelObject(QObject* model);
    WindowEntryList* groups() { return &groups_; }
    WindowEntryList* ungrouped() { return &ungrouped_; }
    bool showsEmptyState() const;
    QString ungroupedTitle() const;
    QString selectedAppId() const;
    bool hasInspector() const { return !inspectorAppId_.isEmpty(); }
    QString inspectorAppId() const { return inspectorAppId_; }
    QString inspectorAppName() const { return inspectorAppName_; }
    QString groupToReveal() const;

    // "Add" in the "New group" prompt: the name as typed (the workspace trims it).
    Q_INVOKABLE void createGroup(const QString& name);
    Q_INVOKABLE void addStarterGroups();
    // Opens the inspector on the application.
    Q_INVOKABLE void selectApp(const QString& id);
    // The inspector's close button.
    Q_INVOKABLE void closeInspector();
    // After the scroll to groupToReveal (or when there is nothing to scroll to).
    Q_INVOKABLE void revealHandled();

signals:
    void modelChanged();
    void stateChanged();

private:
    void refresh();

    QPointer<AppModel> model_;
    WindowEntryList groups_;
    WindowEntryList ungrouped_;
    QString inspectorAppId_;
    QString inspectorAppName_;
    ModelWatch watch_;
};

// One group of the live mixer, found by its identifier in the library every time it is read or
// changed, so that an edit here never writes back a group as it was when the view was built.
class GroupSectionState : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QObject* model READ modelObject WRITE setModelObject NOTIFY modelChanged)
    Q_PROPERTY(QString groupId READ groupId WRITE setGroupId NOTIFY groupIdChanged)

    Q_PROPERTY(bool exists READ exists NOTIFY stateChanged)
    Q_PROPERTY(QString name READ name NOTIFY stateChanged)
    Q_PROPERTY(QString symbol READ symbol NOTIFY stateChanged)
    // The group's members among the listed applications, in the list's order.
    Q_PROPERTY(QObject* members READ members CONSTANT)
    Q_PROPERTY(int memberCount READ memberCount NOTIFY stateChanged)
    Q_PROPERTY(double volume READ volume NOTIFY stateChanged)
    Q_PROPERTY(bool muted READ muted NOTIFY stateChanged)
    Q_PROPERTY(QString percentText READ percentText NOTIFY stateChanged)
    Q_PROPERTY(bool hasShortcut READ hasShortcut NOTIFY stateChanged)
    // The chord as {keyCode, modifiers}; empty without a shortcut.
    Q_PROPERTY(QVariantMap shortcut READ shortcut NOTIFY stateChanged)
    Q_PROPERTY(bool hasTimedMute READ hasTimedMute NOTIFY stateChanged)
    Q_PROPERTY(QString timedMuteText READ timedMuteText NOTIFY stateChanged)

public:
    // The symbol of a starter group (none: the user's own group).
    static QString symbolFor(const AppGroup& group);

    explicit GroupSectionState(QObject* parent = nullptr);

    QObject* modelObject() const;
    void setModelObject(QObject* model);
    QString groupId() const { return groupId_; }
    void setGroupId(const QString& id);

    bool exists() const { return current() != nullptr; }
    QString name() const;
    QString symbol() const;
    WindowEntryList* members() { return &members_; }
    int memberCount() const { return members_.count(); }
    double volume() const;
    bool muted() const;
    QString percentText() const;
    bool hasShortcut() const;
    QVariantMap shortcut() const;
    bool hasTimedMute() const;
    QString timedMuteText() const;

    // The fader: the current group with this volume; nothing when the volume is unchanged.
    Q_INVOKABLE void setVolume(double volume);
    Q_INVOKABLE void toggleMute();
    // "Save" in the rename prompt: the current group with this name (the workspace trims it and
    // refuses an empty one).
    Q_INVOKABLE void rename(const QString& name);
    Q_INVOKABLE void remove();
    // The timed-mute items and the notice (which ends it).
    Q_INVOKABLE void muteFor(double seconds);
    Q_INVOKABLE void endTimedMute();

signals:
    void modelChanged();
    void groupIdChanged();
    void stateChanged();

private:
    const AppGroup* current() const;
    void refresh();

    QPointer<AppModel> model_;
    QString groupId_;
    WindowEntryList members_;
    ModelWatch watch_;
};

}  // namespace tonlark
