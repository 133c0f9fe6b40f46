/*
 * Keeps one density object per model by making it the model's child, where the next lookup finds
 * it.
 */
#include "shell/PanelDensity.h"

#include "model/AppModel.h"
#include "platform/defaults/UserDefaults.h"

namespace tonlark {

PanelDensity::PanelDensity(UserDefaults& defaults, QObject* parent)
    : QObject(parent), defaults_(defaults), compact_(defaults.boolean(key).value_or(false)) {}

PanelDensity& PanelDensity::of(AppModel& model) {
    if (auto* existing = model.findChild<PanelDensity*>(QString(), Qt::FindDirectChildrenOnly)) return *existing;
    return *new PanelDensity(model.loginDefaults(), &model);
}

void PanelDensity::setCompact(bool compact) {
    // Comes before the comparison, so choosing the value already held still stores it explicitly.
    defaults_.setBool(key, compact);
    if (compact == compact_) return;
    compact_ = compact;
    emit compactChanged();
}

}  // namespace tonlark
