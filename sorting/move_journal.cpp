#include "sorting/move_journal.h"

#include "base/app_paths.h"
#include "base/diagnostics_log.h"
#include "base/platform/file_system.h"

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QLockFile>

#include <cstring>
#include <filesystem>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <system_error>

namespace mql {

namespace {

namespace fs = std::filesystem;
namespace pf = platform;
using pf::from_path;
using pf::to_path;
using ojson = nlohmann::ordered_json;


std::string dump(const ojson& j) { return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

const char* step_key(TransferStep step)
{
    switch (step) {
    case TransferStep::Parked: return "parked";
    case TransferStep::Placing: return "placing";
    case TransferStep::Moved: return "moved";
    }
    return "moved";
}

QString q(const std::string& s) { return QString::fromStdString(s); }

// A temporary file of a copy: ".{name}.part-" and eight letters or digits.
bool is_part_file(const std::string& name)
{
    static const std::regex part(R"(^\..+\.part-[0-9a-z]{8}$)");
    return std::regex_match(name, part);
}

std::optional<std::int64_t> size_of(const std::string& path)
{
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(to_path(path), ec))) return std::nullopt;
    const auto n = fs::file_size(to_path(path), ec);
    if (ec) return std::nullopt;
    return static_cast<std::int64_t>(n);
}

// Whether two files hold the same bytes.
bool same_bytes(const std::string& a, const std::string& b)
{
    pf::Handle fa, fb;
    if (!pf::open_source(a, fa) || !pf::open_source(b, fb)) return false;
    std::vector<unsigned char> ba(1 << 20), bb(1 << 20);
    for (;;) {
        std::size_t na = 0, nb = 0;
        if (!pf::read(fa, ba.data(), ba.size(), na)) return false;
        // Fill the second buffer to the same length (reads may return less).
        while (nb < na) {
            std::size_t got = 0;
            if (!pf::read(fb, bb.data() + nb, na - nb, got)) return false;
            if (got == 0) break;
            nb += got;
        }
        if (na != nb) return false;
        if (na == 0) {
            std::size_t extra = 0;
            return pf::read(fb, bb.data(), 1, extra) && extra == 0;
        }
        if (std::memcmp(ba.data(), bb.data(), na) != 0) return false;
    }
}

// Removes the file at `path` through the seam (as the transfer does: a link itself,
// never what it leads to; a read-only file on Windows too).
bool remove_file(const fs::path& path)
{
    pf::Handle dir;
    return pf::open_directory(from_path(path.parent_path()), dir) && pf::remove_at(dir, from_path(path.filename()));
}

} // namespace

QString default_move_journal_path() { return app_data_path(QStringLiteral("move_journal.jsonl")); }

// "move_journal.jsonl.lock" beside the journal, held while a move runs: another
// instance of the program starting meanwhile must not take a move in progress for
// an interrupted one (and put it "right" under its feet), nor start a second move
// over its journal. A lock left by a process that is gone is stale and taken over.
std::unique_ptr<QLockFile> journal_lock(const QString& journal_path)
{
    auto lock = std::make_unique<QLockFile>(journal_path + QStringLiteral(".lock"));
    lock->setStaleLockTime(0);  // stale only when its process is gone, however long a move runs
    return lock;
}

struct MoveJournal::Impl {
    std::mutex mutex;
    pf::Handle file;
    bool failed = false;
    std::unique_ptr<QLockFile> lock;  // held from begin() to finish()

    void write_line(const ojson& line)
    {
        std::lock_guard lock(mutex);
        if (!file.is_open() || failed) return;
        const std::string text = dump(line) + "\n";
        if (!pf::write_all(file, text.data(), text.size()) || !pf::flush(file)) failed = true;
    }
};

MoveJournal::MoveJournal(QString path)
    : path_(path.isEmpty() ? default_move_journal_path() : std::move(path)), impl_(std::make_unique<Impl>())
{
}

MoveJournal::~MoveJournal() = default;

bool MoveJournal::begin(const std::string& dest_root, int total, const std::string& session_path,
                        const std::vector<std::string>& folders)
{
    const std::string file = path_.toStdString();
    const fs::path where = to_path(file);
    std::error_code ec;
    fs::create_directories(where.parent_path(), ec);
    impl_->lock = journal_lock(path_);
    if (!impl_->lock->tryLock(0)) {  // a move of another instance is running
        impl_->lock.reset();
        return false;
    }
    const auto fail = [this] {
        impl_->file.close();
        impl_->lock.reset();
        return false;
    };
    pf::Handle dir;
    if (!pf::open_directory(from_path(where.parent_path()), dir)) return fail();
    const std::string name = from_path(where.filename());
    (void)pf::remove_at(dir, name);  // a journal told already, or never read
    if (!pf::create_new_at(dir, name, impl_->file)) return fail();
    (void)pf::flush(dir);
    ojson move = ojson::object();
    move["dest_root"] = dest_root;
    move["total"] = total;
    move["session"] = session_path;
    move["folders"] = folders;
    ojson line = ojson::object();
    line["move"] = std::move(move);
    impl_->write_line(line);
    if (impl_->failed) return fail();
    log(QStringLiteral("File move started: %1 file(s) into %2").arg(total).arg(q(dest_root)));
    return true;
}

void MoveJournal::record(TransferStep step, const std::string& from, const std::string& to)
{
    ojson entry = ojson::object();
    entry["from"] = from;
    entry["to"] = to;
    ojson line = ojson::object();
    line[step_key(step)] = std::move(entry);
    impl_->write_line(line);
    switch (step) {
    case TransferStep::Moved: log(QStringLiteral("Moved %1 \u2192 %2").arg(q(from), q(to))); break;
    case TransferStep::Placing: break;  // the move itself is logged once done
    case TransferStep::Parked:
        log(QStringLiteral("Moved %1 aside to %2 to free its place").arg(q(from), q(to)));
        break;
    }
}

TransferStepHook MoveJournal::hook()
{
    return [this](TransferStep step, const std::string& from, const std::string& to) { record(step, from, to); };
}

void MoveJournal::finish()
{
    std::lock_guard guard(impl_->mutex);
    impl_->file.close();
    if (!impl_->lock) return;  // never begun: the journal there is another move's
    QFile::remove(path_);
    impl_->lock.reset();  // unlocks
}

std::optional<InterruptedMove> recover_interrupted_move(const QString& journal_path)
{
    const QString path = journal_path.isEmpty() ? default_move_journal_path() : journal_path;
    QFile file(path);
    if (!file.exists()) return std::nullopt;
    // Held while the journal is read and put right, so that no move begins meanwhile.
    const std::unique_ptr<QLockFile> lock = journal_lock(path);
    if (!lock->tryLock(0) && lock->error() == QLockFile::LockFailedError) return std::nullopt;  // still running
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const std::string text = file.readAll().toStdString();
    file.close();

    InterruptedMove found;
    std::vector<std::string> folders;
    std::vector<std::pair<std::string, std::string>> parked, placed;
    std::set<std::string> moved_to;
    bool named = false;
    std::istringstream lines(text);
    for (std::string l; std::getline(lines, l);) {
        const ojson line = ojson::parse(l, nullptr, false);
        if (line.is_discarded() || !line.is_object() || line.size() != 1) continue;  // a line cut short
        const auto& [key, value] = *line.items().begin();
        if (!value.is_object()) continue;
        if (key == "move") {
            named = true;
            found.dest_root = value.value("dest_root", "");
            found.total = value.value("total", 0);
            found.session_path = value.value("session", "");
            if (value.contains("folders") && value["folders"].is_array())
                for (const ojson& f : value["folders"])
                    if (f.is_string()) folders.push_back(f.get<std::string>());
            continue;
        }
        const std::string from = value.value("from", "");
        const std::string to = value.value("to", "");
        if (from.empty() || to.empty()) continue;
        if (key == "parked") parked.emplace_back(from, to);
        else if (key == "placing") placed.emplace_back(from, to);
        else if (key == "moved") moved_to.insert(to);
    }
    QFile::remove(path);
    if (!named) return std::nullopt;

    // A file that was being put in place: where the source is gone and the file is
    // there, it was moved; where both are there with the same bytes (a copy in place
    // whose source was not deleted yet), the move is finished, so the recording is
    // not there twice.
    for (const auto& [from, to] : placed) {
        if (moved_to.count(to)) continue;
        const auto a = size_of(from);
        const auto b = size_of(to);
        if (!b) continue;
        if (!a) {
            std::error_code ec;
            if (!fs::exists(fs::symlink_status(to_path(from), ec))) moved_to.insert(to);
            continue;
        }
        if (*a == *b && same_bytes(from, to)) {
            if (remove_file(to_path(from))) {
                log(QStringLiteral("Interrupted move: removed %1, whose complete copy %2 was in place")
                        .arg(q(from), q(to)),
                    QStringLiteral("warning"));
                moved_to.insert(to);
            }
        }
    }
    // A source moved aside to free its place and not moved on: its name back.
    for (const auto& [from, tmp] : parked) {
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(to_path(tmp), ec)) || fs::exists(fs::symlink_status(to_path(from), ec)))
            continue;
        pf::Handle dir;
        const fs::path f = to_path(from);
        if (pf::open_directory(from_path(f.parent_path()), dir) &&
            pf::rename_at(dir, from_path(to_path(tmp).filename()), dir, from_path(f.filename()), false)) {
            log(QStringLiteral("Interrupted move: %1 has its name back (it was set aside as %2)").arg(q(from), q(tmp)),
                QStringLiteral("warning"));
        }
    }
    // The temporary files of the copies under way.
    for (const std::string& folder : folders) {
        std::error_code ec;
        for (fs::directory_iterator it(to_path(folder), ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = from_path(it->path().filename());
            if (!is_part_file(name) || !it->is_regular_file(ec)) continue;
            if (remove_file(it->path())) {
                ++found.leftovers_removed;
                log(QStringLiteral("Interrupted move: removed the unfinished copy %1").arg(q(from_path(it->path()))),
                    QStringLiteral("warning"));
            }
        }
    }
    found.moved = static_cast<int>(moved_to.size());
    found.message = QStringLiteral("A move into %1 was interrupted: %2 of %3 files were moved; the list is in the "
                                   "diagnostics log; reopen the session in Pro Tools")
                        .arg(QDir::toNativeSeparators(q(found.dest_root)))
                        .arg(found.moved)
                        .arg(found.total);
    if (!found.session_path.empty()) found.message += QStringLiteral("\n\n") + QDir::toNativeSeparators(q(found.session_path));
    log(found.message, QStringLiteral("warning"));
    return found;
}

} // namespace mql
