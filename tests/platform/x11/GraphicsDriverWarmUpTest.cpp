// On an X display of the test's own (Xvfb, whose GLX draws with Mesa's software rasteriser).
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QThread>
#include <atomic>
#include <link.h>
#include <string>

#include "platform/x11/GraphicsDriverWarmUp.h"

namespace tonlark {
namespace {

// Whether a Mesa driver library (".../dri/<name>_dri.so") is loaded into the process.
bool driLoaded() {
    bool found = false;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            const std::string name = info->dlpi_name ? info->dlpi_name : "";
            if (name.find("_dri.so") != std::string::npos) *static_cast<bool*>(data) = true;
            return 0;
        },
        &found);
    return found;
}

QSurfaceFormat windowFormat() {
    QSurfaceFormat format;
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    format.setAlphaBufferSize(8);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    return format;
}

// Runs first (the test's order): once a driver is loaded it stays loaded.
TEST(GraphicsDriverWarmUp, EndedBeforeTheDriverIsLetGoItRunsTheWorkBeforeButLoadsNoDriver) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    std::atomic<bool> ran = false;
    {
        GraphicsDriverWarmUp warmUp(windowFormat(), [&ran] { ran = true; });
    }
    EXPECT_TRUE(ran);
    EXPECT_FALSE(driLoaded());
}

TEST(GraphicsDriverWarmUp, GivesAContextForTheFormatThatBelongsToTheTakingThread) {
    GraphicsDriverWarmUp warmUp(windowFormat());
    warmUp.loadDriver();
    warmUp.waitForDisplay();
    EXPECT_TRUE(driLoaded());
    std::unique_ptr<QOpenGLContext> context = warmUp.takeContext();
    ASSERT_TRUE(context);
    EXPECT_TRUE(context->isValid());
    EXPECT_EQ(context->thread(), QThread::currentThread());
    EXPECT_EQ(QOpenGLContext::currentContext(), nullptr);
    EXPECT_GE(context->format().alphaBufferSize(), 8);
    EXPECT_EQ(warmUp.takeContext(), nullptr) << "only the first call gives it";
}

TEST(GraphicsDriverWarmUp, TakingWithoutLettingTheDriverGoLoadsItAndWithoutAFormatGivesNoContext) {
    GraphicsDriverWarmUp warmUp;
    warmUp.waitForDisplay();
    EXPECT_EQ(warmUp.takeContext(), nullptr);
}

}  // namespace
}  // namespace tonlark
