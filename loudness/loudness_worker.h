#pragma once
// Measures the clips of a clip file map in parallel (1 to 8 pool threads),
// reports progress per finished clip and delivers one LoudnessResult per clip
// in map order. Runs on a thread of its own; cancel() may come from any thread
// at any time and stops every clip's pass at its next block.
#include "loudness/analysis_options.h"
#include "loudness/clip_file_map.h"
#include "loudness/loudness_result.h"
#include "timeline/clip_data.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace mql {

struct VoxaLib;

inline constexpr int LOUDNESS_MAX_WORKERS = 8;

class LoudnessWorker : public QObject {
    Q_OBJECT
public:
    explicit LoudnessWorker(QObject* parent = nullptr);
    ~LoudnessWorker() override;

    // Inputs, set before the worker's thread starts.
    ClipFileMap clip_file_map;
    std::optional<SessionMeta> session_meta;
    AnalysisOptions analysis_opts;
    const VoxaLib* voxa = nullptr; // null: libvoxa from the resource folder

    // Number of pool threads for `clips` clips with `max_workers` asked for.
    static int pool_size(int max_workers, int clips);

public slots:
    // Runs once, on the worker's own thread; returns when everything is delivered.
    void run();
    // One-way; safe from any thread, also before run() or after it ended.
    void cancel();

signals:
    void progress(int current, int total);
    void finished(std::vector<mql::LoudnessResult> results);
    void error(QString message);

private:
    std::atomic<bool> cancelled_{false};
    std::mutex count_lock_;
    int done_ = 0;
};

} // namespace mql
