/*
 * Turns the model's outputs into what a QML picker binds to and passes the user's choice back. The
 * only state here is the guarded model pointer: signals for the output list, the selection and the
 * mixer's listening settings all feed one changed signal, on which bindings call the getters
 * again. Without a model the getters give fallbacks and the actions do nothing.
 */
#include "shell/OutputChoices.h"

#include <QVariantMap>

#include "library/MixerWorkspace.h"
#include "model/AppModel.h"
#include "ui/kit/Symbol.h"
#include "shell/ModelBinding.h"

namespace tonlark {

OutputChoices::OutputChoices(QObject* parent) : QObject(parent) {}

QObject* OutputChoices::modelObject() const { return model_; }

void OutputChoices::setModelObject(QObject* model) {
    if (!rebindAppModel(*this, model_, model)) return;
    if (model_) {
        connect(model_, &AppModel::outputsUpdated, this, &OutputChoices::changed);
        connect(model_, &AppModel::selectedOutputUpdated, this, &OutputChoices::changed);
        connect(&model_->mixer(), &MixerWorkspace::listeningUpdated, this, &OutputChoices::changed);
    }
    // Reached for a null model too, so that bindings let go of the former model's values.
    emit modelChanged();
    emit changed();
}

bool OutputChoices::listed(quint32 id) const {
    if (!model_) return false;
    for (const OutputDevice& device : model_->outputs()) {
        if (device.id == id) return true;
    }
    return false;
}

QString OutputChoices::currentName() const {
    if (model_) {
        for (const OutputDevice& device : model_->outputs()) {
            if (device.id == model_->selectedOutput()) return QString::fromStdString(device.name);
        }
    }
    return tr("No output available");
}

// Depends on the name alone, so the fallback text is looked up like a device name.
QString OutputChoices::currentSymbol() const { return outputDeviceSymbol(currentName()); }

QVariantList OutputChoices::items() const {
    QVariantList list;
    if (!model_) return list;
    const quint32 selected = model_->selectedOutput();
    // With outputs 3 and 5 and a selection of 9, the list is the placeholder with id 9, marked
    // current, then 3 and 5, neither of them current.
    if (!listed(selected)) {
        list.append(QVariantMap{{QStringLiteral("text"), tr("No output available")},
                                {QStringLiteral("id"), selected},
                                {QStringLiteral("current"), true},
                                {QStringLiteral("placeholder"), true}});
    }
    for (const OutputDevice& device : model_->outputs()) {
        list.append(QVariantMap{{QStringLiteral("text"), QString::fromStdString(device.name)},
                                {QStringLiteral("id"), device.id},
                                {QStringLiteral("current"), device.id == selected},
                                {QStringLiteral("placeholder"), false}});
    }
    return list;
}

bool OutputChoices::masterEnabled() const { return model_ && model_->mixer().listening().masterEnabled; }

void OutputChoices::selectOutput(quint32 id) {
    // The placeholder's id names no output the user could pick: nothing to do.
    if (!listed(id)) return;
    model_->setDefaultOutput(id);
}

void OutputChoices::showOutputSettings(bool routesFirst) {
    if (model_) model_->showOutputSettings(routesFirst);
}

}  // namespace tonlark
