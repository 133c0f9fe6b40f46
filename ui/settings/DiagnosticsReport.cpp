/*
 * Turns the diagnostics report's JSON text into display strings and copies that text to the
 * clipboard. setReport() parses once and stores the summary, so the getters never parse, and one
 * reportChanged covers the text and the values made from it. Each key is read on its own, so a bad
 * value affects just its own field. The copy outcome is separate state: replace() clears it, while
 * setReport() alone keeps it.
 */
#include "ui/settings/DiagnosticsReport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <cmath>
#include <limits>
#include <optional>

namespace tonlark {

namespace {

const QString dash = QStringLiteral("\u2014");

std::optional<QString> stringAt(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    // An empty string is a valid value and is returned as it is; only a missing key or another
    // type gives nullopt.
    if (!value.isString()) return std::nullopt;
    return value.toString();
}

// A JSON integer: a number with no fraction (the report writes counts as integers).
qint64 countAt(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble()) return 0;
    const double number = value.toDouble();
    // The limit lies just below 2^53, up to which a double holds every integer exactly, and it
    // keeps the cast within qint64. So 12.0 gives 12, while 3.5 and 1e300 give 0.
    if (!std::isfinite(number) || std::floor(number) != number || std::fabs(number) > 9.0e15) return 0;
    return static_cast<qint64>(number);
}

}  // namespace

TelemetrySummary TelemetrySummary::of(const QString& report) {
    QJsonObject object;
    const QJsonDocument document = QJsonDocument::fromJson(report.toUtf8());
    // For invalid JSON or a top-level array the object stays empty, and the lookups below then
    // produce the fallbacks without a separate path.
    if (document.isObject()) object = document.object();

    TelemetrySummary summary;
    summary.version = stringAt(object, "appVersion").value_or(dash);
    summary.osAndArch = QStringLiteral("Linux ") + stringAt(object, "operatingSystem").value_or(dash);
    const QString architecture = stringAt(object, "architecture").value_or(QString());
    if (!architecture.isEmpty()) summary.osAndArch += QStringLiteral(" · ") + architecture;

    const QJsonValue discovery = object.value(QLatin1String("discoveryEnabled"));
    summary.discoveryOn = discovery.isBool() && discovery.toBool();
    summary.discovery = summary.discoveryOn ? DiagnosticsReport::tr("Active") : DiagnosticsReport::tr("Off");
    const QJsonValue callbacks = object.value(QLatin1String("audioCallbacksObservedThisSession"));
    summary.callbacks = callbacks.isBool() && callbacks.toBool() ? DiagnosticsReport::tr("Callbacks seen")
                                                                 : DiagnosticsReport::tr("No callbacks");

    summary.sources = QString::number(countAt(object, "visibleSourceCount")) + QStringLiteral(" visible");
    summary.controlled = QString::number(countAt(object, "activeControlCount")) + QStringLiteral(" controlled");
    summary.outputs = QString::number(countAt(object, "availableOutputCount")) + QStringLiteral(" outputs");

    const QJsonValue rate = object.value(QLatin1String("outputSampleRate"));
    summary.sampleRate = dash;
    // A rate of zero or less keeps the dash; 44100 becomes "44.1 kHz".
    if (rate.isDouble() && std::isfinite(rate.toDouble()) && rate.toDouble() > 0) {
        // One decimal with a point, whatever the locale.
        summary.sampleRate = QString::asprintf("%.1f kHz", rate.toDouble() / 1000);
    }
    return summary;
}

DiagnosticsReport::DiagnosticsReport(QObject* parent)
    : QObject(parent),
      writeClipboard([](const QString& text) {
          QClipboard* clipboard = QGuiApplication::clipboard();
          if (!clipboard) return false;
          // setText reports no result, so the text is read back to learn whether it arrived.
          // Clearing first keeps an earlier copy of the same text from passing for a new one.
          clipboard->clear();
          clipboard->setText(text);
          return clipboard->text() == text;
      }),
      summary_(TelemetrySummary::of(QString())) {}

void DiagnosticsReport::setReport(const QString& report) {
    if (report == report_) return;
    report_ = report;
    summary_ = TelemetrySummary::of(report_);
    emit reportChanged();
}

void DiagnosticsReport::replace(const QString& report) {
    setReport(report);
    setCopyResult(QString());
}

void DiagnosticsReport::copy() {
    // Calling an empty std::function throws, so an unset writer is tested for and counts as a
    // failed copy.
    const bool copied = writeClipboard && writeClipboard(report_);
    setCopyResult(copied ? tr("Copied") : tr("Could not copy"));
}

void DiagnosticsReport::setCopyResult(const QString& result) {
    // A second copy with the same outcome sends no signal, so views cannot count copies by it.
    if (result == copyResult_) return;
    copyResult_ = result;
    emit copyResultChanged();
}

}  // namespace tonlark
