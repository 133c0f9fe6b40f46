#pragma once

// SourceRow: the model's row for one discovered audio source (an application, or one process
// run that cannot be named as an application). The discovery round creates it, the monitoring
// tick keeps its activity and status, the control and gain operations read and change it.
//
// Observation follows library/Observable.h: each observable field has a NOTIFY signal
// `<field>Updated()` emitted only when the value changes (`setting` compares volume, muted and
// balance; `activity` compares the whole Activity). Rows are identified by object identity; the
// model holds them through std::shared_ptr so that the row lists may keep a row that has just
// left the map. Main thread only.

#include <QObject>
#include <QString>
#include <memory>
#include <string>

#include "core/Activity.h"
#include "core/Uuid.h"
#include "core/VolumeSetting.h"
#include "library/Observable.h"
#include "platform/clock/Clock.h"

namespace tonlark {

struct AudioSource;

class SourceRow final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString detail READ detailText NOTIFY detailUpdated)
    Q_PROPERTY(Activity activity READ activity NOTIFY activityUpdated)
    Q_PROPERTY(bool isPlayingNow READ isPlayingNow NOTIFY isPlayingNowUpdated)
    Q_PROPERTY(bool hasRecentHighPeakNow READ hasRecentHighPeakNow NOTIFY hasRecentHighPeakNowUpdated)
    Q_PROPERTY(QString status READ statusText NOTIFY statusUpdated)
    Q_PROPERTY(bool canControl READ canControl NOTIFY canControlUpdated)
    Q_PROPERTY(bool controlling READ controlling NOTIFY controllingUpdated)
    Q_PROPERTY(VolumeSetting setting READ setting NOTIFY settingUpdated)
    Q_PROPERTY(bool isInteracting READ isInteracting WRITE setIsInteracting NOTIFY isInteractingUpdated)

public:
    // The status texts the model shows.
    static constexpr const char* waitingForSignal = "Waiting for signal";

    // A row for the source: a new history token, empty activities, status "Waiting for signal",
    // not controlling, volume 1 unmuted centred; detail = the source's detail or its name.
    // `clock` gives the date the derived flags are computed against.
    SourceRow(const AudioSource& source, const Clock& clock, QObject* parent = nullptr);
    ~SourceRow() override;

    // ---- Plain fields ----
    const std::string& id() const { return id_; }
    const Uuid& historyToken() const { return historyToken_; }
    const std::string& name() const { return name_; }
    // The key of the name in the order the lists show (text::naturalSortKey).
    const std::string& sortKey() const { return sortKey_; }
    // The image of the row: the file path of an image, "theme:<name>" for an image of the
    // desktop's icon theme, or "symbol:<name>".
    const QString& icon() const { return icon_; }
    const Activity& measuredActivity() const { return measuredActivity_; }
    void setMeasuredActivity(const Activity& activity) { measuredActivity_ = activity; }
    Activity& measuredActivity() { return measuredActivity_; }
    float presentationPeak() const { return presentationPeak_; }
    void setPresentationPeak(float peak) { presentationPeak_ = peak; }

    // ---- Observable fields ----
    const std::string& detail() const { return detail_; }
    QString detailText() const { return QString::fromStdString(detail_); }
    void setDetail(const std::string& detail);
    const Activity& activity() const { return activity_; }
    // Stores the activity (notifying on change), then refreshes isPlayingNow and
    // hasRecentHighPeakNow against the current date even when the activity was unchanged.
    void setActivity(const Activity& activity);
    bool isPlayingNow() const { return isPlayingNow_; }
    bool hasRecentHighPeakNow() const { return hasRecentHighPeakNow_; }
    const std::string& status() const { return status_; }
    QString statusText() const { return QString::fromStdString(status_); }
    void setStatus(const std::string& status);
    bool canControl() const { return canControl_; }
    void setCanControl(bool canControl);
    bool controlling() const { return controlling_; }
    void setControlling(bool controlling);
    const VolumeSetting& setting() const { return setting_; }
    void setSetting(const VolumeSetting& setting);
    bool isInteracting() const { return isInteracting_; }
    void setIsInteracting(bool interacting);

signals:
    void detailUpdated();
    void activityUpdated();
    void isPlayingNowUpdated();
    void hasRecentHighPeakNowUpdated();
    void statusUpdated();
    void canControlUpdated();
    void controllingUpdated();
    void settingUpdated();
    void isInteractingUpdated();

private:
    const Clock& clock_;
    // ---- Fields, in declaration order ----
    std::string id_;
    Uuid historyToken_;
    std::string name_;
    std::string sortKey_;
    std::string detail_;
    QString icon_;
    Activity measuredActivity_;
    float presentationPeak_ = 0;
    Activity activity_;
    bool isPlayingNow_ = false;
    bool hasRecentHighPeakNow_ = false;
    std::string status_ = waitingForSignal;
    bool canControl_ = false;
    bool controlling_ = false;
    VolumeSetting setting_;
    bool isInteracting_ = false;
};

}  // namespace tonlark
