// GoogleTest inside a QApplication on the offscreen platform with the software renderer, failing
// the running test on any Qt warning.
#include <gtest/gtest.h>

#include <QApplication>

#include "tests/support/QtWarnings.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    tonlark::test::installQtMessageGuard();
    return RUN_ALL_TESTS();
}
