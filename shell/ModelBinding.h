#pragma once

#include <QObject>
#include <QPointer>

namespace tonlark {

class AppModel;

// For the views' helper objects that follow the model a view hands them: points `current` at
// the model `given` names (null when it names none), once every connection `receiver` holds to
// the previous model and to its workspace is dropped. False, changing nothing, when `given` is
// the model already; the caller then connects to the new model and says that it changed.
bool rebindAppModel(QObject& receiver, QPointer<AppModel>& current, QObject* given);

}  // namespace tonlark
