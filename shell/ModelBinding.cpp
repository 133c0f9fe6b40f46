/*
 * Swaps the model a helper object follows, cutting the old model's and its mixer's connections
 * first, while the old pointer still leads to both.
 */
#include "shell/ModelBinding.h"

#include "library/MixerWorkspace.h"
#include "model/AppModel.h"

namespace tonlark {

bool rebindAppModel(QObject& receiver, QPointer<AppModel>& current, QObject* given) {
    auto* typed = qobject_cast<AppModel*>(given);
    if (typed == current) return false;
    if (current) {
        QObject::disconnect(current, nullptr, &receiver, nullptr);
        QObject::disconnect(&current->mixer(), nullptr, &receiver, nullptr);
    }
    current = typed;
    return true;
}

}  // namespace tonlark
