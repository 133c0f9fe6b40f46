#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>

namespace tonlark {

class AppModel;

// What the output selector shows and does: the current output's name and symbol, the choices of
// its picker, and the choice itself. Reads the model each time it is asked.
//
// Not final: the QML engine derives from the types it creates.
class OutputChoices : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QObject* model READ modelObject WRITE setModelObject NOTIFY modelChanged)
    // The current output's name, or "No output available" when it is not among the outputs.
    Q_PROPERTY(QString currentName READ currentName NOTIFY changed)
    Q_PROPERTY(QString currentSymbol READ currentSymbol NOTIFY changed)
    // The picker's items in order: {text, id, current, placeholder}. The placeholder, listed first
    // while the current output is not among the outputs, cannot be chosen.
    Q_PROPERTY(QVariantList items READ items NOTIFY changed)
    // Whether the software master's fader belongs under the device row.
    Q_PROPERTY(bool masterEnabled READ masterEnabled NOTIFY changed)

public:
    explicit OutputChoices(QObject* parent = nullptr);

    QObject* modelObject() const;
    void setModelObject(QObject* model);

    QString currentName() const;
    QString currentSymbol() const;
    QVariantList items() const;
    bool masterEnabled() const;

    // Makes the output with that id the default output, when it is one of the outputs now.
    Q_INVOKABLE void selectOutput(quint32 id);
    // The mixer window's output settings, with the routes first or not.
    Q_INVOKABLE void showOutputSettings(bool routesFirst);

signals:
    void modelChanged();
    void changed();

private:
    bool listed(quint32 id) const;

    QPointer<AppModel> model_;
};

}  // namespace tonlark
