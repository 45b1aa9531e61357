#pragma once
// One loudness analysis without a widget: the measurement worker on a thread of
// its own (base/thread_owner.h), its progress and results passed on as values,
// a stop that keeps what is finished, and an end that never destroys a thread
// still busy. The report dialog only starts it, shows its progress and shows
// its results.
//
// Interface thread only.
#include "loudness/analysis_options.h"
#include "loudness/clip_file_map.h"
#include "loudness/loudness_result.h"
#include "timeline/clip_data.h"

#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace mql {

class ThreadOwner;
struct VoxaLib;

class LoudnessRun : public QObject {
    Q_OBJECT
public:
    explicit LoudnessRun(QObject* parent = nullptr);
    // Ends as end() does.
    ~LoudnessRun() override;

    // Starts measuring `clips`; once per run. `voxa` null: libvoxa from the resource folder.
    void start(ClipFileMap clips, std::optional<SessionMeta> session_meta, const AnalysisOptions& options,
               const VoxaLib* voxa = nullptr);
    bool running() const;
    // Asks the worker to stop: what is finished still arrives through `finished`.
    void stop();
    // Stops and waits at most `wait_ms` for the thread; one still busy then goes on
    // alone (nothing more arrives from it). True when it had ended.
    bool end(int wait_ms);

signals:
    void progress(int current, int total);
    void finished(std::vector<mql::LoudnessResult> results);
    void error(QString message);

private:
    ThreadOwner* thread_ = nullptr;
};

} // namespace mql
