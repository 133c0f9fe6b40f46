#pragma once

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>
#include <optional>

#include "core/MixerLibrary.h"
#include "core/StarterGroup.h"

namespace tonlark {

class AppModel;
class MixerWorkspace;

// The cards of the scenes page as a list that keeps each card's identity: a scene that stays is
// updated in place, so its card (and a menu open on it) survives other scenes' changes.
class SceneCardList final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { SceneRole = Qt::UserRole + 1 };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(cards_.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override { return {{SceneRole, "scene"}}; }

    // Makes the list hold `cards` (maps with an "id"), by the fewest removals, moves, inserts and
    // changes.
    void assign(const QVariantList& cards);

private:
    QVariantList cards_;
};

// What the scenes screen shows and does over the running model's workspace: one card value per
// saved scene (in library order), the presets the "Add preset" menu offers, and the scene
// operations. Every action names its scene by id and acts on the scene the library holds at
// that moment, never on a copy taken earlier.
//
// Not final: the QML engine derives from the types it creates.
class SceneEditorModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QObject* model READ modelObject WRITE setModelObject NOTIFY modelChanged)
    // One map per scene: {id, name, symbol, apps, groups, badge (a Badge), isActive, isModified,
    // isCallMixActive, showsCallMixButton, shortcut ({keyCode, modifiers} or null), fingerprint}.
    Q_PROPERTY(QVariantList scenes READ scenes NOTIFY scenesChanged)
    // The same cards as a list model whose rows keep their identity (role "scene").
    Q_PROPERTY(QAbstractListModel* cards READ cards CONSTANT)
    Q_PROPERTY(int sceneCount READ sceneCount NOTIFY scenesChanged)
    // The addable presets in menu order: {preset, title, enabled}.
    Q_PROPERTY(QVariantList presets READ presets NOTIFY scenesChanged)
    Q_PROPERTY(bool canAddAllPresets READ canAddAllPresets NOTIFY scenesChanged)

public:
    enum Badge { NoBadge, CallActiveBadge, ModifiedBadge, CurrentBadge };
    Q_ENUM(Badge)

    // The presets the menu adds one by one (Calls has its own setup).
    static constexpr ScenePreset addablePresets[] = {ScenePreset::gaming, ScenePreset::streaming,
                                                     ScenePreset::recording, ScenePreset::focus,
                                                     ScenePreset::balanced};

    static QString presetSymbol(const std::optional<ScenePreset>& preset);
    static Badge badgeFor(bool isActive, bool isModified, bool isCallMixActive);

    explicit SceneEditorModel(QObject* parent = nullptr);

    QObject* modelObject() const;
    void setModelObject(QObject* model);

    QVariantList scenes() const;
    QAbstractListModel* cards() { return &cards_; }
    int sceneCount() const { return cards_.rowCount(); }
    QVariantList presets() const;
    bool canAddAllPresets() const;

    // Whether a name prompt may confirm the text: something is left after trimming.
    Q_INVOKABLE bool acceptsName(const QString& name) const;
    // The scene's current name ("" when it is gone).
    Q_INVOKABLE QString sceneName(const QString& id) const;

    Q_INVOKABLE void saveScene(const QString& name);
    // Renames the scene the library holds now (the workspace trims and refuses an empty name).
    Q_INVOKABLE void renameScene(const QString& id, const QString& name);
    Q_INVOKABLE void recaptureScene(const QString& id);
    Q_INVOKABLE void deleteScene(const QString& id);
    Q_INVOKABLE void addPreset(const QString& preset);
    Q_INVOKABLE void addAllPresets();
    Q_INVOKABLE void applyScene(const QString& id);
    Q_INVOKABLE void toggleCallMix(const QString& id);

signals:
    void modelChanged();
    void scenesChanged();

private:
    MixerWorkspace* workspace() const;
    void refresh();

    QPointer<AppModel> model_;
    SceneCardList cards_;
};

}  // namespace tonlark
