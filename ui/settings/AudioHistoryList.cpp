/*
 * Keeps a filtered copy of the history's entries and serves it to views as list rows. A new
 * history, an update of its entries and a new search text all lead to rebuild(), which swaps the
 * copy under a model reset only when the result differs. Ages are not stored: data() works them
 * out from the history's clock at each read, and a timer tells views to read them again. clear()
 * leaves the rows alone; they change once the history signals an update.
 */
#include "ui/settings/AudioHistoryList.h"

#include <QDateTime>
#include <QLocale>
#include <cmath>

#include "model/AudioHistory.h"

namespace tonlark {

namespace {

// Brings text to its composed form, so an "e" followed by a combining acute accent equals the
// single letter "é".
QString folded(const QString& text) { return text.normalized(QString::NormalizationForm_C); }

}  // namespace

AudioHistoryList::AudioHistoryList(QObject* parent) : QAbstractListModel(parent) {
    ageTimer_.setInterval(30'000);
    connect(&ageTimer_, &QTimer::timeout, this, [this] {
        // The last index is valid only when there is a row, hence the check. Naming AgeRole alone
        // spares views from reading the other roles again.
        if (!shown_.empty()) emit dataChanged(index(0), index(count() - 1), {AgeRole});
    });
    ageTimer_.start();
}

QObject* AudioHistoryList::historyObject() const { return history_; }

void AudioHistoryList::setHistoryObject(QObject* history) {
    auto* typed = qobject_cast<AudioHistory*>(history);
    // An object of another type casts to null, so it clears the history just as null does.
    if (typed == history_) return;
    if (history_) disconnect(history_, nullptr, this, nullptr);
    history_ = typed;
    if (history_) {
        connect(history_, &AudioHistory::entriesUpdated, this, [this] {
            // The rows come first, so whoever reacts to entriesChanged already finds the new list.
            rebuild();
            emit entriesChanged();
        });
        connect(history_, &AudioHistory::enabledUpdated, this, &AudioHistoryList::enabledChanged);
    }
    rebuild();
    emit historyChanged();
    emit entriesChanged();
    emit enabledChanged();
}

void AudioHistoryList::setSearchText(const QString& text) {
    if (text == searchText_) return;
    searchText_ = text;
    // A change in outer spaces alone gives the same trimmed filter and so the same rows, but
    // searchText still differs and is announced.
    rebuild();
    emit searchTextChanged();
}

bool AudioHistoryList::hasEntries() const { return history_ && !history_->entries().empty(); }

bool AudioHistoryList::enabled() const { return history_ && history_->enabled(); }

bool AudioHistoryList::matches(const RecentAudioEvent& event, const QString& filter) {
    const QString wanted = folded(filter);
    return folded(QString::fromStdString(event.name)).contains(wanted, Qt::CaseInsensitive) ||
           folded(QString::fromStdString(event.detail)).contains(wanted, Qt::CaseInsensitive);
}

QString AudioHistoryList::ageText(double seconds) {
    // Zero, negative and non-finite spans count as 0, so a clock that was set back reads "0
    // seconds ago" rather than a negative age.
    const int whole = std::isfinite(seconds) && seconds > 0 ? static_cast<int>(std::floor(seconds)) : 0;
    QString age;
    if (whole < 60) {
        age = whole == 1 ? tr("1 second") : tr("%1 seconds").arg(whole);
    } else if (whole < 3600) {
        // Integer division rounds down: 90 seconds read "1 minute" and 3599 seconds "59 minutes".
        age = whole / 60 == 1 ? tr("1 minute") : tr("%1 minutes").arg(whole / 60);
    } else if (whole < 86400) {
        age = whole / 3600 == 1 ? tr("1 hour") : tr("%1 hours").arg(whole / 3600);
    } else {
        age = whole / 86400 == 1 ? tr("1 day") : tr("%1 days").arg(whole / 86400);
    }
    return tr("%1 ago").arg(age);
}

void AudioHistoryList::setEnabled(bool enabled) {
    if (history_) history_->setEnabled(enabled);
    emit enabledChanged();  // the switch shows the model's answer
}

void AudioHistoryList::clear() {
    if (history_) history_->clear();
}

void AudioHistoryList::rebuild() {
    std::vector<RecentAudioEvent> next;
    const QString filter = searchText_.trimmed();
    if (history_) {
        for (const RecentAudioEvent& event : history_->entries()) {
            if (filter.isEmpty() || matches(event, filter)) next.push_back(event);
        }
    }
    // A reset makes views rebuild their rows, so an update that leaves the visible entries equal
    // stops here.
    if (next == shown_) return;
    const int before = count();
    beginResetModel();
    shown_ = std::move(next);
    endResetModel();
    if (count() != before) emit countChanged();
}

int AudioHistoryList::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant AudioHistoryList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= count()) return {};
    const RecentAudioEvent& event = shown_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case IdRole:
            return QString::fromStdString(event.id.text());
        case NameRole:
            return QString::fromStdString(event.name);
        case DetailRole:
            return QString::fromStdString(event.detail);
        case AgeRole: {
            // history_ turns null when the history is destroyed, while the rows stay. Without its
            // clock the age falls back to 0.
            const double now = history_ ? history_->clock().now().secondsSince1970 : event.lastSound.secondsSince1970;
            return ageText(now - event.lastSound.secondsSince1970);
        }
        case WhenRole: {
            // Rounded to the nearest millisecond, since a plain cast would cut a product such as
            // 1999.9999 down to 1999.
            const QDateTime when =
                QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(event.lastSound.secondsSince1970 * 1000)));
            const QLocale locale;
            return locale.toString(when.date(), QStringLiteral("MMM d, yyyy")) + QStringLiteral(", ") +
                   locale.toString(when.time(), QLocale::ShortFormat);
        }
        default:
            return {};
    }
}

QHash<int, QByteArray> AudioHistoryList::roleNames() const {
    return {{IdRole, "entryId"}, {NameRole, "name"}, {DetailRole, "detail"}, {AgeRole, "age"}, {WhenRole, "when"}};
}

}  // namespace tonlark
