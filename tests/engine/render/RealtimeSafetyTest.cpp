// The IO procedures run on a thread that traps allocation, locks and blocking calls.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

#include "engine/render/RealtimeGuard.h"
#include "engine/render/RenderState.h"
#include "engine/render/StereoBuffers.h"

namespace tonlark {
namespace {

using test::StereoBuffers;

// Runs `work` on a fresh thread marked real-time and returns the number of violations it made.
int onRealtimeThread(const std::function<void()>& work) {
    test::resetRealtimeViolations();
    std::thread thread([&] {
        test::enterRealtime();
        work();
        test::leaveRealtime();
    });
    thread.join();
    return test::realtimeViolations();
}

volatile void* sink;

TEST(RealtimeGuard, CatchesAllocationLocksAndSleeps) {
    EXPECT_GT(onRealtimeThread([] { sink = new int(1); }), 0);
    EXPECT_STREQ(test::firstRealtimeViolation(), "operator new");
    delete static_cast<int*>(const_cast<void*>(sink));
    std::mutex mutex;
    EXPECT_GT(onRealtimeThread([&] { std::lock_guard lock(mutex); }), 0);
    EXPECT_STREQ(test::firstRealtimeViolation(), "pthread_mutex_lock");
    EXPECT_GT(onRealtimeThread([] {
        timespec zero{0, 0};
        nanosleep(&zero, nullptr);
    }), 0);
    if (test::realtimeGuardTrapsMalloc()) {
        EXPECT_GT(onRealtimeThread([] { sink = std::malloc(16); }), 0);
        EXPECT_STREQ(test::firstRealtimeViolation(), "malloc");
        std::free(const_cast<void*>(sink));
    }
    EXPECT_EQ(onRealtimeThread([] { sink = nullptr; }), 0);
}

TEST(RealtimeSafety, RenderAndMeterProceduresNeitherAllocateNorLockNorBlock) {
    // Everything is made on this thread, as the main thread does.
    RenderState* render = renderCreate(48'000, 0.5f);
    RenderState* broken = renderCreate(48'000, 1.0f);
    MeterState* meter = meterCreate();
    ASSERT_TRUE(enableRenderAnalysis(render));
    ASSERT_TRUE(enableAnalysis(meter));
    StereoBuffers in(512, true), out(512, false), split(512, false), shortOut(256, true);
    for (std::uint32_t i = 0; i < 512; ++i) {
        in.left(i) = split.left(i) = static_cast<float>(std::sin(i * 0.05));
        in.right(i) = split.right(i) = i % 50 == 0 ? NAN : static_cast<float>(std::cos(i * 0.03));
    }

    int phase = 0;
    const int violations = onRealtimeThread([&] {
        for (int buffer = 0; buffer < 400; ++buffer) {
            // Parameter changes arrive between buffers, as they would from the main thread.
            switch (buffer) {
                case 20: setRenderGain(render, 1.0f); break;               // a ramp
                case 40: setRenderEqualizer(render, 6, -3, 2); break;      // equaliser only
                case 80: setRenderBalance(render, -0.4f); break;
                case 120: setRenderLimiter(render, true, -6, 120); break;  // everything on
                case 160: setRenderLeveling(render, 1); break;
                case 300: setRenderLimiter(render, false, -6, 120); break; // limiter release
                case 320: setRenderLeveling(render, 0); break;
                default: break;
            }
            renderProcess(render, buffer % 2 ? in.list() : split.list(), out.list());
            controlIOProc(1, nullptr, split.list(), nullptr, in.list(), nullptr, render);
            meterIOProc(1, nullptr, in.list(), nullptr, nullptr, nullptr, meter);  // fills and overflows the ring
            renderProcess(broken, in.list(), shortOut.list());                     // the failure path
        }
        phase = 1;
    });
    EXPECT_EQ(phase, 1);
    EXPECT_EQ(violations, 0) << "first: " << test::firstRealtimeViolation();
    EXPECT_TRUE(renderHasFailed(broken));
    EXPECT_FALSE(renderHasFailed(render));
    bool overflowed = false;
    float samples[16];
    EXPECT_EQ(readAnalysis(meter, samples, 16, overflowed), 0u);
    EXPECT_TRUE(overflowed);  // 400 x 512 samples were more than the ring holds
    renderFree(render);
    renderFree(broken);
    meterFree(meter);
}

}  // namespace
}  // namespace tonlark
