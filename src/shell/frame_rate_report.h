// The frame rate on stdout when the user asks (--show-fps): every
// kReportSeconds one line "N frames in S seconds = X FPS", counting the frames
// drawn since the line before.
#pragma once

#include "win_api.h"

struct FrameRateReportState {
    bool reporting;
    LONGLONG ticksPerSecond; // of the performance counter
    LONGLONG since;          // when the frames began to be counted
    int frames;              // drawn since then
};

extern FrameRateReportState frameRateReport;

constexpr int kReportSeconds = 5;

// Starts counting now; nothing is ever counted or printed unless called.
void StartFrameRateReport();

// Called once per idle pass that does not end the run, after its frame (if
// it drew one, `drewFrame`): prints the line once kReportSeconds have passed.
void CountFrameForReport(bool drewFrame);
