#pragma once

namespace tonlark {

class AppModel;

// The running model of the process, for code that is reached from outside the program (the
// automation actions on the session bus): set by the application delegate at launch, and
// null before that and once the model is gone. Main thread only.
AppModel* sharedAppModel();
void publishSharedAppModel(AppModel* model);

}  // namespace tonlark
