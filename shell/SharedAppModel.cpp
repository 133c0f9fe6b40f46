/*
 * Keeps one process-wide pointer, built on first use, that watches the model without owning it.
 */
#include "shell/SharedAppModel.h"

#include <QPointer>

#include "model/AppModel.h"

namespace tonlark {

namespace {
QPointer<AppModel>& reference() {
    static QPointer<AppModel> model;
    return model;
}
}  // namespace

AppModel* sharedAppModel() { return reference().data(); }

void publishSharedAppModel(AppModel* model) { reference() = model; }

}  // namespace tonlark
