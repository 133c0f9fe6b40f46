#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tonlark {

class AppModel;

// One block of the shortcut editor's rows. Rows keep their place (and their views) while only
// their chord, failure or name changes; they are made anew when rows come or go. Not final: QML's
// registration of the type derives from it.
class ShortcutRows : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    struct Row final {
        QString key;  // what update() is given: "panel", "quickMute", "action:<raw value>", "scene:<id>", "group:<id>"
        QString name;
        bool hasChord = false;
        std::uint32_t keyCode = 0;
        std::uint32_t modifiers = 0;
        QString failure;  // empty: none
        friend bool operator==(const Row&, const Row&) = default;
    };
    enum Role { KeyRole = Qt::UserRole + 1, NameRole, HasChordRole, KeyCodeRole, ModifiersRole, FailureRole };

    using QAbstractListModel::QAbstractListModel;

    void setRows(std::vector<Row> rows);
    const std::vector<Row>& rows() const { return rows_; }
    int count() const { return static_cast<int>(rows_.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    std::vector<Row> rows_;
};

// What the shortcut editor shows: a row for every global shortcut (the panel's, quick mute, the
// listening actions, every scene and every group, in library order), the target-app and step
// pickers, and what each change does. It stores nothing: every change goes to the panel's hot
// key or the workspace, which store it and register the hot keys again; the rows follow their
// answer. Not final: the QML engine derives from it.
class ShortcutEditorModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QObject* model READ modelObject WRITE setModelObject NOTIFY modelChanged)
    Q_PROPERTY(QObject* panelRows READ panelRows CONSTANT)
    Q_PROPERTY(QObject* actionRows READ actionRows CONSTANT)
    Q_PROPERTY(tonlark::ShortcutRows* sceneRows READ sceneRows CONSTANT)
    Q_PROPERTY(tonlark::ShortcutRows* groupRows READ groupRows CONSTANT)
    Q_PROPERTY(QStringList targetEntries READ targetEntries NOTIFY targetsChanged)
    Q_PROPERTY(int targetIndex READ targetIndex NOTIFY targetsChanged)
    Q_PROPERTY(QStringList stepEntries READ stepEntries CONSTANT)
    // -1 while the stored step is none of the entries.
    Q_PROPERTY(int stepIndex READ stepIndex NOTIFY stepChanged)

public:
    static constexpr double steps[] = {0.01, 0.02, 0.05, 0.1};

    explicit ShortcutEditorModel(QObject* parent = nullptr);

    QObject* modelObject() const;
    void setModelObject(QObject* model);

    ShortcutRows* panelRows() { return &panelRows_; }
    ShortcutRows* actionRows() { return &actionRows_; }
    ShortcutRows* sceneRows() { return &sceneRows_; }
    ShortcutRows* groupRows() { return &groupRows_; }
    QStringList targetEntries() const;
    int targetIndex() const;
    QStringList stepEntries() const;
    int stepIndex() const;

    // The row `key` gets a chord (`on`) or is switched off.
    Q_INVOKABLE void update(const QString& key, bool on, quint32 keyCode = 0, quint32 modifiers = 0);
    Q_INVOKABLE void chooseTarget(int index);
    Q_INVOKABLE void chooseStep(int index);
    // Registers the panel's hot key and every workspace hot key again.
    Q_INVOKABLE void retry();

signals:
    void modelChanged();
    void targetsChanged();
    void stepChanged();

private:
    struct Target final {
        QString title;
        std::optional<std::string> value;
    };
    std::vector<Target> targets() const;
    void rebuild();

    QPointer<AppModel> model_;
    ShortcutRows panelRows_;
    ShortcutRows actionRows_;
    ShortcutRows sceneRows_;
    ShortcutRows groupRows_;
    std::vector<QMetaObject::Connection> connections_;
};

}  // namespace tonlark
