// The frame-rate line every few seconds, timed by the performance counter.
#include "frame_rate_report.h"

#include "performance_now.h"

#include <cstdio>

// Averages the drawn frames over spans of at least kReportSeconds: StartFrameRateReport opens the
// first, and CountFrameForReport closes one with a printed line and opens the next.
FrameRateReportState frameRateReport;

void StartFrameRateReport() {
    LARGE_INTEGER frequency;
    frequency.QuadPart = 0;
    if (!QueryPerformanceFrequency(&frequency) || frequency.QuadPart <= 0) {
        return;
    }
    frameRateReport.reporting = true;
    frameRateReport.ticksPerSecond = frequency.QuadPart;
    frameRateReport.since = PerformanceNow();
    frameRateReport.frames = 0;
}

void CountFrameForReport(bool drewFrame) {
    if (!frameRateReport.reporting) {
        return;
    }
    if (drewFrame) {
        ++frameRateReport.frames;
    }
    // Checked on passes that drew nothing too, so a minimised show still prints its line.
    const LONGLONG now = PerformanceNow();
    const LONGLONG elapsed = now - frameRateReport.since;
    if (elapsed < kReportSeconds * frameRateReport.ticksPerSecond) {
        return;
    }
    // The span's real length, not kReportSeconds: 300 frames in 5.2 seconds give 57.692 FPS.
    const double seconds =
        static_cast<double>(elapsed) / static_cast<double>(frameRateReport.ticksPerSecond);
    std::printf("%d frames in %.1f seconds = %.3f FPS\n", frameRateReport.frames, seconds,
                frameRateReport.frames / seconds);
    std::fflush(stdout);
    // Starting from the same reading leaves no gap between spans.
    frameRateReport.since = now;
    frameRateReport.frames = 0;
}
