#include "loudness/loudness_run.h"

#include "base/diagnostics_log.h"
#include "base/thread_owner.h"
#include "loudness/loudness_worker.h"

namespace mql {

namespace {
constexpr int END_WAIT_MS = 5000;  // at the run's own end
} // namespace

LoudnessRun::LoudnessRun(QObject* parent) : QObject(parent) {}

LoudnessRun::~LoudnessRun() { end(END_WAIT_MS); }

void LoudnessRun::start(ClipFileMap clips, std::optional<SessionMeta> session_meta, const AnalysisOptions& options,
                        const VoxaLib* voxa)
{
    if (thread_) return;
    auto* worker = new LoudnessWorker;
    worker->clip_file_map = std::move(clips);
    worker->session_meta = std::move(session_meta);
    worker->analysis_opts = options;
    worker->voxa = voxa;
    connect(worker, &LoudnessWorker::progress, this, &LoudnessRun::progress);
    connect(worker, &LoudnessWorker::finished, this, &LoudnessRun::finished);
    connect(worker, &LoudnessWorker::error, this, &LoudnessRun::error);
    thread_ = new ThreadOwner(QStringLiteral("loudness_worker"), this);
    // cancel() is safe from any thread and stops every pass at its next block;
    // the worker is deleted only once its thread has ended, so it is still
    // there to be asked.
    thread_->set_on_stop([worker] { worker->cancel(); });
    thread_->set_end_wait(END_WAIT_MS);
    thread_->start(worker, &LoudnessWorker::run);
}

bool LoudnessRun::running() const { return thread_ && thread_->running(); }

void LoudnessRun::stop()
{
    if (thread_) thread_->request_stop();
}

bool LoudnessRun::end(int wait_ms)
{
    if (!running()) return true;
    thread_->request_stop();
    if (thread_->join(wait_ms)) return true;
    // Clips still being decoded finish on their own; the thread and its worker
    // are deleted when it ends, never while it runs.
    log(QStringLiteral("Loudness analysis still ending after the report closed; left to finish on its own."),
        QStringLiteral("warning"));
    thread_->park(this, nullptr);
    return false;
}

} // namespace mql
