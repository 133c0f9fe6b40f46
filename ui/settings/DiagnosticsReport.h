#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace tonlark {

// The nine values the diagnostics window sums up in its four tiles, read out of the report's
// JSON. A report that is not a JSON object, or a key that is missing or holds another type,
// gives the fallbacks ("—", "Off", "No callbacks", a count of 0).
struct TelemetrySummary final {
    QString version;
    QString osAndArch;
    QString discovery;
    bool discoveryOn = false;
    QString callbacks;
    QString sources;
    QString controlled;
    QString sampleRate;
    QString outputs;

    static TelemetrySummary of(const QString& report);
};

// The diagnostics window's state: the report text shown (replaced by a refresh), the tiles' values
// made from it and the outcome of the last copy to the clipboard. Not final: the QML engine
// derives from it.
class DiagnosticsReport : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString report READ report WRITE setReport NOTIFY reportChanged)
    Q_PROPERTY(QString version READ version NOTIFY reportChanged)
    Q_PROPERTY(QString osAndArch READ osAndArch NOTIFY reportChanged)
    Q_PROPERTY(QString discovery READ discovery NOTIFY reportChanged)
    Q_PROPERTY(bool discoveryOn READ discoveryOn NOTIFY reportChanged)
    Q_PROPERTY(QString callbacks READ callbacks NOTIFY reportChanged)
    Q_PROPERTY(QString sources READ sources NOTIFY reportChanged)
    Q_PROPERTY(QString controlled READ controlled NOTIFY reportChanged)
    Q_PROPERTY(QString sampleRate READ sampleRate NOTIFY reportChanged)
    Q_PROPERTY(QString outputs READ outputs NOTIFY reportChanged)
    // "Copied" or "Could not copy" after a copy; empty before the first and after a refresh.
    Q_PROPERTY(QString copyResult READ copyResult NOTIFY copyResultChanged)

public:
    explicit DiagnosticsReport(QObject* parent = nullptr);

    const QString& report() const { return report_; }
    void setReport(const QString& report);
    QString version() const { return summary_.version; }
    QString osAndArch() const { return summary_.osAndArch; }
    QString discovery() const { return summary_.discovery; }
    bool discoveryOn() const { return summary_.discoveryOn; }
    QString callbacks() const { return summary_.callbacks; }
    QString sources() const { return summary_.sources; }
    QString controlled() const { return summary_.controlled; }
    QString sampleRate() const { return summary_.sampleRate; }
    QString outputs() const { return summary_.outputs; }
    const QString& copyResult() const { return copyResult_; }

    // Shows a new report and forgets the last copy's outcome.
    Q_INVOKABLE void replace(const QString& report);
    // Puts the report on the clipboard as plain text, replacing what it held.
    Q_INVOKABLE void copy();

    // Writes the text to the desktop's clipboard and answers whether it holds it afterwards
    // (QClipboard by default).
    std::function<bool(const QString&)> writeClipboard;

signals:
    void reportChanged();
    void copyResultChanged();

private:
    void setCopyResult(const QString& result);

    QString report_;
    TelemetrySummary summary_;
    QString copyResult_;
};

}  // namespace tonlark
