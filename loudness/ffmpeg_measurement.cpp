/*
 * Starts FFmpeg, parses its output on a drain thread and hands over the readings once that thread
 * has ended. The parser, the exit status and the stored exception belong to the drain thread until
 * join() returns, so finish() joins before it reads them. Only failed_ can be read earlier, which
 * is why it is atomic.
 */
#include "loudness/ffmpeg_measurement.h"

#include "loudness/analysis_error.h"
#include "loudness/ffmpeg_command.h"

#include <QFileInfo>
#include <QString>

#include <filesystem>
#include <utility>

namespace mql {

FfmpegMeasurement::FfmpegMeasurement(const std::string& exe, std::vector<std::string> sorted_paths,
                                     ProcessRegistry* registry)
    : paths_(std::move(sorted_paths)) {
    try {
        child_ = std::make_unique<ChildProcess>(ffmpeg_arguments(exe, paths_), registry);
    } catch (const ProcessStartError& e) {
        throw AnalysisError(std::string("ffmpeg failed to start (") + e.what() + "). ffmpeg path: '" + exe + "'");
    }
    // An exception that left the thread function would terminate the process, so it is stored and
    // finish() rethrows it.
    drain_ = std::thread([this] {
        try {
            exit_ = child_->wait([this](const char* d, std::size_t n) { parser_.feed(d, n); });
            parser_.finish();
        } catch (...) {
            drain_error_ = std::current_exception();
        }
        // The exit code plays no part: a normal exit with a summary counts as usable.
        if (drain_error_ || exit_.signalled || !parser_.has_summary()) failed_ = true;
    });
}

FfmpegMeasurement::~FfmpegMeasurement() { join(); }

void FfmpegMeasurement::join() {
    // The joinable() test lets the destructor call this again after finish(). The child is
    // released only after the thread that uses it has ended.
    if (drain_.joinable()) drain_.join();
    child_.reset();
}

Ebur128Readings FfmpegMeasurement::finish() {
    join();
    if (drain_error_) std::rethrow_exception(drain_error_);
    // The failure rules, in their order. A child killed by a signal has no
    // valid summary even when FFmpeg printed its early placeholder one.
    if (!parser_.has_summary() || exit_.signalled) {
        for (const auto& p : paths_)
            if (!QFileInfo::exists(QString::fromStdString(p)))
                throw AnalysisError("Audio file not found on disk: " + std::filesystem::path(p).filename().string());
        throw AnalysisError("ffmpeg produced no measurement (exit " + std::to_string(exit_.code) +
                            "). Output: " + parser_.snippet().toStdString());
    }
    return parser_.readings();
}

} // namespace mql
