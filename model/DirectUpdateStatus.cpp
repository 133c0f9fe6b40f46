/*
 * Each factory starts from a default, idle status, sets the kind and moves in the values that kind
 * needs, so nothing of an earlier outcome carries over.
 */
#include "model/DirectUpdateStatus.h"

#include <utility>

namespace tonlark {

DirectUpdateStatus DirectUpdateStatus::upToDate(QString currentVersion) {
    DirectUpdateStatus s;
    s.kind_ = Kind::upToDate;
    s.currentVersion_ = std::move(currentVersion);
    return s;
}

DirectUpdateStatus DirectUpdateStatus::updateAvailable(QString version, QUrl downloadURL) {
    DirectUpdateStatus s;
    s.kind_ = Kind::updateAvailable;
    s.version_ = std::move(version);
    s.downloadURL_ = std::move(downloadURL);
    return s;
}

DirectUpdateStatus DirectUpdateStatus::failed(QString message) {
    DirectUpdateStatus s;
    s.kind_ = Kind::failed;
    s.message_ = std::move(message);
    return s;
}

// Replacing a finished outcome with this one also drops its version, address or message.
DirectUpdateStatus DirectUpdateStatus::checking() {
    DirectUpdateStatus s;
    s.kind_ = Kind::checking;
    return s;
}

}  // namespace tonlark
