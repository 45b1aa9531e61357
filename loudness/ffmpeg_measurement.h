#pragma once
// FFmpeg's measurement of one clip: the child runs in its own process while
// the caller decodes the same files; a thread of this object drains both of
// the child's pipes and parses its output as it arrives.
#include "loudness/child_process.h"
#include "loudness/ebur128_output.h"

#include <atomic>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace mql {

class FfmpegMeasurement {
public:
    // Starts `exe` on the sorted paths of one clip, registered with `registry`
    // (may be null) while it runs. Throws AnalysisError "ffmpeg failed to start
    // ({reason}). ffmpeg path: '{exe}'".
    FfmpegMeasurement(const std::string& exe, std::vector<std::string> sorted_paths, ProcessRegistry* registry);
    ~FfmpegMeasurement(); // waits for the child when finish() was not called
    FfmpegMeasurement(const FfmpegMeasurement&) = delete;
    FfmpegMeasurement& operator=(const FfmpegMeasurement&) = delete;

    // Set as soon as the child has ended without a usable summary: whatever
    // the caller computes alongside is of no use any more.
    const std::atomic<bool>& failed() const { return failed_; }

    // Waits for the child and returns its readings. Throws AnalysisError when
    // it gave no valid summary: "Audio file not found on disk: {name}" when a
    // path is missing, else "ffmpeg produced no measurement (exit {code}).
    // Output: {snippet}". A child killed by a signal has no valid summary.
    Ebur128Readings finish();

private:
    void join();

    std::vector<std::string> paths_;
    Ebur128OutputParser parser_;
    ChildExit exit_;
    std::atomic<bool> failed_{false};
    std::unique_ptr<ChildProcess> child_;
    std::exception_ptr drain_error_;
    std::thread drain_;
};

} // namespace mql
