#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace tonlark {

class AppModel;

// What the Calls setup shows and does: the saved applications to choose from, the existing
// Calls scene, the discovery hint, the applications a preview says are not yet under control,
// and the save. Reads the model each time it is asked; `revision` moves whenever something it
// reads may have changed, so bindings that call its functions follow.
//
// Not final: the QML engine derives from the types it creates.
class CallsPresetSetupModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QObject* model READ modelObject WRITE setModelObject NOTIFY modelChanged)
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    // The saved applications in library order: {id, name}.
    Q_PROPERTY(QVariantList apps READ apps NOTIFY changed)
    Q_PROPERTY(bool showsDiscoveryHint READ showsDiscoveryHint NOTIFY changed)
    Q_PROPERTY(bool showsEnableDiscovery READ showsEnableDiscovery NOTIFY changed)
    // The first scene of the Calls preset, "" without one.
    Q_PROPERTY(bool hasExistingScene READ hasExistingScene NOTIFY changed)
    Q_PROPERTY(QString existingSceneName READ existingSceneName NOTIFY changed)

public:
    explicit CallsPresetSetupModel(QObject* parent = nullptr);

    QObject* modelObject() const;
    void setModelObject(QObject* model);

    int revision() const { return revision_; }
    QVariantList apps() const;
    bool showsDiscoveryHint() const;
    bool showsEnableDiscovery() const;
    bool hasExistingScene() const;
    QString existingSceneName() const;

    // The saved application's name, "" when the id names none.
    Q_INVOKABLE QString appName(const QString& id) const;
    // The names of the chosen applications that have no row or are not under control, voice first.
    Q_INVOKABLE QStringList namesNeedingControl(const QString& voiceID, const QString& musicID) const;
    // The names joined as the locale joins a list ("Player and Radio").
    Q_INVOKABLE QString joinedNames(const QStringList& names) const;
    // Builds the Calls scene; "" when it was saved, else why it was not.
    Q_INVOKABLE QString save(const QString& voiceID, const QString& musicID);
    Q_INVOKABLE void startMonitoring();

signals:
    void modelChanged();
    void changed();

private:
    void bump();
    void watchRows();

    QPointer<AppModel> model_;
    QList<QMetaObject::Connection> rowConnections_;
    int revision_ = 0;
};

}  // namespace tonlark
