/*
 * Loads the speech classifier library at run time and turns a mono signal into one speech flag per
 * frame. _get_lib() asks _find_libvoxa() for the path, binds the three C functions and keeps the
 * result in a map guarded by the same mutex as the test override. A VoxaClassifier owns the memory
 * the library works in: push() cuts pieces of any length into whole frames, take() collects the
 * answers, and finish() pads the last frame, drains the latency and hands the flags over. finish()
 * comes last, after the whole signal has been pushed.
 */
#include "loudness/voxa_binding.h"

#include "base/app_paths.h"

#include <QFile>
#include <QFileInfo>
#include <QLibrary>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <new>
#include <string>

namespace mql {

// ---------------------------------------------------------------- library binding

namespace {
std::mutex& lib_lock() {
    static std::mutex m;
    return m;
}
// Read and written only while lib_lock() is held; an empty string means no override.
QString& lib_path_override() {
    static QString p;
    return p;
}
} // namespace

QString libvoxa_file_name() {
#if defined(_WIN32)
    return QStringLiteral("libvoxa.dll");
#elif defined(__APPLE__)
    return QStringLiteral("libvoxa.dylib");
#else
    return QStringLiteral("libvoxa.so");
#endif
}

QString _find_libvoxa() {
    {
        std::lock_guard<std::mutex> lock(lib_lock());
        if (!lib_path_override().isEmpty()) return lib_path_override();
    }
    return resource_path({libvoxa_file_name()});
}

void _set_libvoxa_path_for_testing(const QString& path) {
    std::lock_guard<std::mutex> lock(lib_lock());
    lib_path_override() = path;
}

const VoxaLib& _get_lib() {
    // The path is fetched before the lock is taken: _find_libvoxa() locks the same non-recursive
    // mutex, so calling it under the lock would deadlock.
    const QString path = _find_libvoxa();
    // One handle per library file for the life of the process; the lock makes
    // two threads arriving together load it once.
    static std::map<QString, VoxaLib> loaded;
    std::lock_guard<std::mutex> lock(lib_lock());
    // Keyed by path, so a changed override loads a second library beside the first. References
    // handed out earlier stay valid, because std::map does not move its entries on insertion.
    if (auto it = loaded.find(path); it != loaded.end()) return it->second;
    if (!QFileInfo(path).isFile())
        throw LibraryNotFoundError((libvoxa_file_name() + " not found at " + path).toStdString());
    // Kept loaded for the life of the process (the handle is never unloaded).
    auto* library = new QLibrary(path);
    library->setLoadHints(QLibrary::ResolveAllSymbolsHint); // every symbol bound now, as before
    if (!library->load()) {
        const std::string reason = library->errorString().toStdString();
        delete library;
        throw VoxaError(reason.empty() ? "cannot load " + path.toStdString() : reason);
    }
    VoxaLib lib;
    auto bind = [&](const char* name) {
        QFunctionPointer sym = library->resolve(name);
        // A missing symbol unloads the library and throws before anything enters the map, so the
        // next call starts the load afresh.
        if (!sym) {
            const std::string msg = library->errorString().toStdString();
            library->unload();
            delete library;
            throw VoxaError(msg.empty() ? std::string("undefined symbol: ") + name : msg);
        }
        return sym;
    };
    lib.query_mem_size = reinterpret_cast<decltype(lib.query_mem_size)>(bind("voxa_query_mem_size"));
    lib.init = reinterpret_cast<decltype(lib.init)>(bind("voxa_init"));
    lib.process = reinterpret_cast<decltype(lib.process)>(bind("voxa_process"));
    return loaded.emplace(path, lib).first->second;
}

// ---------------------------------------------------------------- classifier instance

void VoxaClassifier::FreeDeleter::operator()(void* p) const { std::free(p); }

VoxaClassifier::VoxaClassifier(int sample_rate, const VoxaLib* lib)
    : lib_(lib ? lib : &_get_lib()), rate_(sample_rate), frame_(VOXA_FRAME_SIZE, 0.0f) {
    const std::size_t size = lib_->query_mem_size(static_cast<unsigned>(sample_rate), VOXA_FRAME_SIZE);
    // At least one byte is requested, since calloc(0) may return null and would then be taken for
    // lack of memory.
    mem_.reset(std::calloc(size ? size : 1, 1));
    if (!mem_) throw std::bad_alloc();
    if (lib_->init(mem_.get(), size, static_cast<unsigned>(sample_rate), VOXA_FRAME_SIZE) < 0)
        throw VoxaError("voxa_init failed");
}

int VoxaClassifier::_process_frame(const float* samples, std::size_t n) {
    // Only the first VOXA_FRAME_SIZE samples are used when n is larger.
    if (n >= VOXA_FRAME_SIZE) return lib_->process(mem_.get(), samples, VOXA_FRAME_SIZE);
    std::vector<float> padded(VOXA_FRAME_SIZE, 0.0f);
    std::copy(samples, samples + n, padded.begin());
    return lib_->process(mem_.get(), padded.data(), VOXA_FRAME_SIZE);
}

void VoxaClassifier::take(int result) {
    // A call without a decision adds no flag, so flags_ counts decisions, not calls. This is why
    // finish() has to feed extra frames.
    if (result != VOXA_INVALID) flags_.push_back(result == VOXA_SPEECH);
}

void VoxaClassifier::push(const float* samples, std::size_t n) {
    while (n > 0) {
        // Copying is skipped only while frame_ holds nothing; otherwise samples would overtake the
        // buffered ones. From an empty buffer, 30000 samples give one direct frame and leave 10800
        // in frame_.
        if (fill_ == 0 && n >= VOXA_FRAME_SIZE) { // whole frames straight from the caller
            take(lib_->process(mem_.get(), samples, VOXA_FRAME_SIZE));
            samples += VOXA_FRAME_SIZE;
            n -= VOXA_FRAME_SIZE;
            continue;
        }
        const std::size_t k = std::min<std::size_t>(n, VOXA_FRAME_SIZE - fill_);
        std::copy(samples, samples + k, frame_.begin() + static_cast<std::ptrdiff_t>(fill_));
        fill_ += k;
        samples += k;
        n -= k;
        if (fill_ == VOXA_FRAME_SIZE) {
            take(lib_->process(mem_.get(), frame_.data(), VOXA_FRAME_SIZE));
            fill_ = 0;
        }
    }
}

std::vector<bool> VoxaClassifier::finish(std::size_t frames) {
    if (fill_ > 0) {
        std::fill(frame_.begin() + static_cast<std::ptrdiff_t>(fill_), frame_.end(), 0.0f);
        take(lib_->process(mem_.get(), frame_.data(), VOXA_FRAME_SIZE));
        fill_ = 0;
    }
    // Flush the classifier's latency with silence.
    const auto extra = static_cast<std::size_t>(std::ceil(VOXA_LATENCY_S * rate_ / VOXA_FRAME_SIZE));
    // At 48000 Hz, 2.048 s is 5.12 frames, so extra is 6 and at most 7 silent frames follow. The
    // loop stops earlier once enough flags exist.
    std::fill(frame_.begin(), frame_.end(), 0.0f);
    for (std::size_t i = 0; i < extra + 1 && flags_.size() < frames; ++i)
        take(lib_->process(mem_.get(), frame_.data(), VOXA_FRAME_SIZE));
    std::vector<bool> out = std::move(flags_);
    // A moved-from vector has no specified content, so it is emptied explicitly.
    flags_.clear();
    if (out.size() > frames) out.resize(frames);
    return out;
}

std::vector<bool> VoxaClassifier::classify(const float* audio, std::size_t n) {
    push(audio, n);
    // Rounds up, so a partial last frame gets its flag too: 19201 samples ask for 2.
    return finish((n + VOXA_FRAME_SIZE - 1) / VOXA_FRAME_SIZE);
}

} // namespace mql
