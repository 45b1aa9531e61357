#include "sorting/file_transfer.h"

#include "base/platform/file_system.h"

#include <QRandomGenerator>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

namespace mql {

namespace {

namespace fs = std::filesystem;
namespace pf = platform;
using pf::from_path;
using pf::to_path;

using pf::FileIdentity;
using pf::Handle;
using IdentitySet = std::unordered_set<FileIdentity, pf::FileIdentityHash>;

constexpr std::size_t COPY_BUFFER = 1 << 20;
constexpr std::int64_t WRITE_OUT_CHUNK = 8 << 20;
constexpr int MAX_DISTINCT_NAMES = 10000;
constexpr const char* PART_TAG = ".part-";

// Ends the work on one file; handle catches it and puts the text into the report after the file's
// name.
struct Failure {
    std::string text;
};
// Signals that a rename can't reach the target because it lies on another volume. handle_pair
// catches it and turns to copying, so it is a change of route rather than an error.
struct CrossVolume {};

void check(const pf::Status& st)
{
    if (!st) throw Failure{st.text};
}


// Folder of a path, as written ("" for a bare name).
std::string parent_of(const std::string& path)
{
    const std::size_t cut = path.find_last_of(pf::PATH_SEPARATORS);
    // A bare name gives "." so that the result can be opened as a directory. The next case keeps
    // the root: "/clip.wav" gives "/", not an empty string.
    if (cut == std::string::npos) return ".";
    if (cut == 0) return path.substr(0, 1);
    return path.substr(0, cut);
}

// Empty when the path can't be resolved, for example a link that leads nowhere; callers test for
// that instead of catching an exception.
std::string real_path(const std::string& p)
{
    std::error_code ec;
    const fs::path c = fs::canonical(to_path(p), ec);
    return ec ? std::string() : from_path(c);
}

// Both paths must already be resolved, since this compares text only. The separator is added
// before comparing so that "/out2/a" does not count as inside "/out": it doesn't begin with
// "/out/". A root that already ends in a separator is left as it is.
bool inside(const std::string& real, const std::string& root_real)
{
    if (real == root_real) return true;
    std::string prefix = root_real;
    if (prefix.empty() || prefix.back() != pf::PATH_SEP) prefix += pf::PATH_SEP;
    return real.compare(0, prefix.size(), prefix) == 0;
}

// Opens the directory of `components` under `root`, creating what is missing.
// A symbolic link on the way is followed only when it stays inside the root.
Handle open_dest_dir(const std::string& root, const std::vector<std::string>& components)
{
    std::error_code ec;
    // The error code is not looked at, as a root that could not be created fails in open_directory
    // just below, with a reason.
    if (!fs::exists(to_path(root), ec)) fs::create_directories(to_path(root), ec);
    Handle cur;
    check(pf::open_directory(root, cur));
    const std::string root_real = real_path(root);
    std::string cur_real = root_real;
    for (const std::string& c : components) {
        // Creates first and accepts "exists", instead of looking first, so a folder made by
        // someone else in the meantime does no harm. Each step works relative to the handle of the
        // folder above, not from a full path.
        const pf::Status made = pf::make_directory_at(cur, c);
        if (!made && made.code != pf::Errc::exists) throw Failure{made.text + " (in " + cur_real + ")"};
        Handle next;
        const pf::Status opened = pf::open_directory_at(cur, c, next);
        if (opened) {
            cur_real = from_path(to_path(cur_real) / to_path(c));
        } else if (opened.code == pf::Errc::is_link) {
            // A link is resolved completely before it is judged. One that leads nowhere resolves
            // to an empty path and is refused like one that leads outside. After an accepted link,
            // cur_real continues from the target, so later components are resolved from where the
            // folder really is.
            const std::string target = real_path(from_path(to_path(cur_real) / to_path(c)));
            if (target.empty() || root_real.empty() || !inside(target, root_real))
                throw Failure{"Not following a symbolic link that leads outside the destination: " +
                              from_path(to_path(cur_real) / to_path(c))};
            check(pf::open_directory(target, next));
            cur_real = target;
        } else {
            throw Failure{opened.text + " (in " + cur_real + ")"};
        }
        cur = std::move(next);
    }
    return cur;
}

// A simple 64-bit checksum of a byte stream, for reading a copy back.
class Checksum {
public:
    // Depends on the order of the bytes but not on how they are split into calls, so the writing
    // and the reading side may get blocks of different sizes. On every eighth byte the high bits
    // are folded into the low ones, and value mixes in the byte count.
    void add(const unsigned char* p, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i) {
            h_ ^= p[i];
            h_ *= 0x100000001b3ULL;
            if ((++count_ & 7) == 0) h_ ^= h_ >> 29;
        }
    }
    std::uint64_t value() const { return h_ ^ count_; }

private:
    std::uint64_t h_ = 0xcbf29ce484222325ULL;
    std::uint64_t count_ = 0;
};

// ".{name}{what}{8 random}" in `dir`, within the file system's limit on one name:
// a name too long for that keeps its start and gets "~" and a hash of the whole.
// The limit holds in UTF-8 bytes as well as in the units the volume counts: a
// volume that counts UTF-16 units (Windows) may keep its names as UTF-8 bytes
// underneath (a share served from a Linux or macOS machine, Wine's drives), where
// a temporary name of 255 units but more bytes is refused although the final name
// fits. Bytes are never fewer than UTF-16 units, so a name within both fits either.
std::string temp_name_for(const Handle& dir, const std::string& name, const char* what)
{
    static const char* digits = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string suffix;
    for (int i = 0; i < 8; ++i) suffix += digits[QRandomGenerator::global()->bounded(36)];
    const std::string tail = what + suffix;
    const std::size_t limit = pf::max_name_length(dir);
    const auto fits = [limit](const std::string& n) { return n.size() <= limit && pf::name_length(n) <= limit; };
    if (fits("." + name + tail)) return "." + name + tail;
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (const char c : name) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ULL;
    }
    static const char* hex = "0123456789abcdef";
    std::string tag = "~";
    for (int i = 0; i < 8; ++i) tag += hex[(h >> (60 - 4 * i)) & 0xF];
    std::string keep = name;
    while (!keep.empty() && !fits("." + keep + tag + tail)) {
        std::size_t cut = keep.size() - 1;  // drop one whole UTF-8 character
        while (cut > 0 && (static_cast<unsigned char>(keep[cut]) & 0xC0) == 0x80) --cut;
        keep.resize(cut);
    }
    return "." + keep + tag + tail;
}

// Copies the open source `in` into a new temporary file of `dir`, with the
// source's permission bits and times, flushed to stable storage and optionally
// read back and compared. Returns the temporary name; nothing is left behind
// on failure.
std::string copy_to_temp(const Handle& dir, const std::string& name, const Handle& in, bool verify,
                         const TransferOptions& options)
{
    pf::FileInfo src_info;
    check(pf::info(in, src_info));
    if (src_info.kind != pf::Kind::file) throw Failure{"Not a regular file"};

    std::string tmp;
    Handle out;
    for (int attempt = 0; attempt < 100 && !out.is_open(); ++attempt) {
        tmp = temp_name_for(dir, name, PART_TAG);
        const pf::Status st = pf::create_new_at(dir, tmp, out);
        if (!st && st.code != pf::Errc::exists) throw Failure{st.text};
    }
    if (!out.is_open()) throw Failure{"Could not create a temporary file for " + name};

    try {
        Checksum written;
        std::int64_t copied = 0;
        bool streamed = false;
        // In-system copy when nothing has to see the bytes, in chunks whose write-out
        // starts at once: the flush at the end then waits for little more than the tail.
        if (!verify && options.fail_after_bytes < 0) {
            streamed = true;
            while (copied < src_info.size) {
                const auto chunk =
                    static_cast<std::size_t>(std::min<std::int64_t>(src_info.size - copied, WRITE_OUT_CHUNK));
                std::size_t n = 0;
                const pf::Status st = pf::copy_range(in, out, chunk, n);
                if (!st) {
                    if (copied == 0 && st.code == pf::Errc::unsupported) {
                        streamed = false;  // fall back to reading and writing
                        break;
                    }
                    throw Failure{st.text};
                }
                if (n == 0) break;  // source shrank
                pf::start_write_out(out, copied, static_cast<std::int64_t>(n));
                copied += static_cast<std::int64_t>(n);
            }
        }
        if (!streamed) {
            std::vector<unsigned char> buf(COPY_BUFFER);
            for (;;) {
                std::size_t n = 0;
                check(pf::read(in, buf.data(), buf.size(), n));
                if (n == 0) break;
                if (options.fail_after_bytes >= 0 && copied + static_cast<std::int64_t>(n) > options.fail_after_bytes) {
                    const auto part = static_cast<std::size_t>(options.fail_after_bytes - copied);
                    (void)pf::write_all(out, buf.data(), part);
                    throw Failure{"Input/output error"};
                }
                if (verify) written.add(buf.data(), n);
                check(pf::write_all(out, buf.data(), n));
                pf::start_write_out(out, copied, static_cast<std::int64_t>(n));
                copied += static_cast<std::int64_t>(n);
            }
        }

        check(pf::copy_attributes(in, out));
        check(pf::flush(out));

        if (verify) {
            pf::FileInfo out_info;
            check(pf::info(out, out_info));
            Handle back;
            check(pf::open_read_at(dir, tmp, back));
            Checksum read_back;
            std::vector<unsigned char> buf(COPY_BUFFER);
            std::int64_t total = 0;
            for (;;) {
                std::size_t n = 0;
                check(pf::read(back, buf.data(), buf.size(), n));
                if (n == 0) break;
                read_back.add(buf.data(), n);
                total += static_cast<std::int64_t>(n);
            }
            if (out_info.size != src_info.size || total != copied || copied != src_info.size ||
                read_back.value() != written.value())
                throw Failure{"The copy does not match the source (size or checksum); the source was kept"};
        }
        out.close();
        return tmp;
    } catch (...) {
        out.close();
        (void)pf::remove_at(dir, tmp);
        throw;
    }
}

// "Name (k).ext" for k >= 2.
std::string numbered_name(const std::string& name, int k)
{
    // Only the last dot counts, and a leading one is no extension: with k = 2, "clip.wav" gives
    // "clip (2).wav", "a.tar.gz" gives "a.tar (2).gz" and ".notes" gives ".notes (2)".
    const std::size_t dot = name.rfind('.');
    const bool has_ext = dot != std::string::npos && dot > 0;
    const std::string stem = has_ext ? name.substr(0, dot) : name;
    const std::string ext = has_ext ? name.substr(dot) : "";
    return stem + " (" + std::to_string(k) + ")" + ext;
}

void flush_file_at(const Handle& dir, const std::string& name)
{
    Handle f;
    check(pf::open_read_at(dir, name, f));
    check(pf::flush(f));
}

// One (source, folder) pair of the plan.
struct Pair {
    std::string src;  // as planned
    std::string sub;
    std::string name;
    std::optional<FileIdentity> recording;  // the file the source path leads to
    std::optional<FileIdentity> entry;      // the source path itself (differs for a link)
};

class Transfer {
public:
    Transfer(const SortPlan& plan, std::string dest_root, bool copy, ConflictPolicy policy,
             const TransferProgress& progress, const TransferOptions& options)
        : dest_root_(std::move(dest_root)), copy_(copy), policy_(policy), progress_(progress), options_(options)
    {
        // Identities are taken for the whole plan before anything is touched, so a source is
        // protected even when its turn comes last. A source that can't be identified still becomes
        // a pair, and its error is reported when it is handled.
        for (const auto& [sub, sources] : plan)
            for (const std::string& src : sources) {
                Pair p{src, sub, file_name_of(src), pf::file_identity(src, true), pf::file_identity(src, false)};
                if (p.recording) sources_.insert(*p.recording);
                if (p.entry) sources_.insert(*p.entry);
                if (p.recording && !copy_) pending_.insert(*p.recording);
                pairs_.push_back(std::move(p));
            }
        report_.total = static_cast<int>(pairs_.size());
    }

    // Call once: the report is moved out at the end. Each round either handles at least one pair
    // or parks a file that frees one for the next round, so the queue runs empty.
    TransferReport run()
    {
        std::vector<std::size_t> queue(pairs_.size());
        for (std::size_t i = 0; i < queue.size(); ++i) queue[i] = i;
        // A move hands a source whose place another file is to take first; a cycle
        // (two files swapping places) is broken by parking one under a temporary name.
        while (!queue.empty()) {
            std::vector<std::size_t> deferred;
            for (const std::size_t i : queue) {
                if (!copy_ && blocked_by_pending(pairs_[i])) deferred.push_back(i);
                else handle(pairs_[i]);
            }
            // Nothing could be handled in this round, so the waiting files block each other. If
            // A/x.wav and B/x.wav swap folders, the one in B is parked, the next round moves A's
            // file there, and the parked file then goes to A from its temporary name.
            if (!deferred.empty() && deferred.size() == queue.size()) {
                Pair& first = pairs_[deferred.front()];
                if (!park_occupant(first) || blocked_by_pending(first)) {
                    handle(first);  // its occupant stays protected: the file gets a distinct name
                    deferred.erase(deferred.begin());
                }
            }
            queue = std::move(deferred);
        }
        return std::move(report_);
    }

private:
    // Where the source of `p` is now: its planned path, or where it was parked.
    std::string current_path(const Pair& p) const
    {
        auto it = parked_.find(p.src);
        return it != parked_.end() ? it->second : p.src;
    }

    std::string dest_path(const Pair& p) const { return destination_path(dest_root_, p.sub, p.src); }

    // What sits at the destination of `p`, when it is a source that has not been moved yet.
    std::optional<FileIdentity> pending_occupant(const Pair& p) const
    {
        const auto occupant = pf::file_identity(dest_path(p), false);
        if (!occupant || !pending_.count(*occupant)) return std::nullopt;
        if (p.recording && *occupant == *p.recording) return std::nullopt;  // its own place
        if (p.entry && *occupant == *p.entry) return std::nullopt;
        return occupant;
    }

    bool blocked_by_pending(const Pair& p) const
    {
        if (moved_to_.count(p.src)) return false;  // a second placement copies from the first
        return pending_occupant(p).has_value();
    }

    // Moves the pending source that occupies the destination of `p` aside, in its
    // own folder, so that `p` can take its place; false when that cannot be done.
    bool park_occupant(const Pair& p)
    {
        const auto occupant = pending_occupant(p);
        if (!occupant) return false;
        for (Pair& q : pairs_) {
            if (!q.recording || !(*q.recording == *occupant) || moved_to_.count(q.src)) continue;
            const std::string from = current_path(q);
            if (pf::kind_of(from) != pf::Kind::file) return false;
            Handle dir;
            if (!pf::open_directory(parent_of(from), dir)) return false;
            for (int attempt = 0; attempt < 100; ++attempt) {
                const std::string tmp = temp_name_for(dir, q.name, ".moving-");
                const pf::Status st = pf::rename_at(dir, file_name_of(from), dir, tmp, false);
                if (st) {
                    (void)pf::flush(dir);
                    parked_[q.src] = from_path(to_path(parent_of(from)) / to_path(tmp));
                    step(TransferStep::Parked, from, parked_[q.src]);
                    return true;
                }
                if (st.code != pf::Errc::exists) return false;
            }
            return false;
        }
        return false;
    }

    // Sources stay in the set even after they fail or move, so a recording that could not be moved
    // is still never replaced by a later file.
    bool protected_file(const FileIdentity& id) const { return sources_.count(id) || placed_.count(id); }

    // Renames `from_name` of `from_dir` to `name` in `dir`, or to the next free
    // "Name (k).ext" when the name is taken by a file this run must keep. Replaces
    // only a file that is neither a source nor placed in this run, and only under
    // "Overwrite". Returns the name used.
    std::string put_in_place(const Handle& from_dir, const std::string& from_name, const Handle& dir,
                             const std::string& name)
    {
        std::string target = name;
        int retries = 0;
        for (int k = 1; k <= MAX_DISTINCT_NAMES;) {
            // The rename itself tests whether the name is free, and the occupant is looked up only
            // after a refusal. A name checked beforehand could be taken by the time it is used.
            const pf::Status st = pf::rename_at(from_dir, from_name, dir, target, false);
            if (st) return target;
            if (st.code == pf::Errc::cross_volume) throw CrossVolume{};
            if (st.code != pf::Errc::exists) throw Failure{st.text};
            const auto occupant = pf::info_at(dir, target);
            // The same name is tried again up to nine times in all when its occupant vanishes
            // between the rename and the look-up; after that the search moves on to the next
            // number, so the loop can't hang.
            if (!occupant && ++retries < 10) continue;  // gone meanwhile: try the same name again
            if (!occupant) {
                target = numbered_name(name, ++k);
                continue;
            }
            // Replacing is limited to the planned name (k is 1). A numbered name is only ever
            // taken when free, so an existing "clip (2).wav" stays even under Overwrite, and so
            // does a folder of that name.
            if (k == 1 && policy_ == ConflictPolicy::Overwrite && occupant->kind != pf::Kind::directory &&
                !protected_file(occupant->identity)) {
                check(pf::rename_at(from_dir, from_name, dir, target, true));
                return target;
            }
            target = numbered_name(name, ++k);
        }
        throw Failure{"No free name for " + name};
    }

    void step(TransferStep what, const std::string& from, const std::string& to) const
    {
        if (options_.on_step) options_.on_step(what, from, to);
    }

    void finish_source(const Pair& p)
    {
        if (p.recording) pending_.erase(*p.recording);
    }

    // Reports progress before the work, so the first file is announced with 0 and the last with
    // the total minus one.
    void handle(Pair& p)
    {
        if (progress_) progress_(counter_, report_.total, p.name);
        ++counter_;
        try {
            handle_pair(p);
        } catch (const Failure& f) {
            report_.errors.push_back(p.name + ": " + f.text);
        } catch (const std::exception& e) {
            report_.errors.push_back(p.name + ": " + e.what());
        }
        // Runs after a failure as well. Otherwise the source would stay pending and files waiting
        // for its place would be held back for good. A failed source keeps its file, which is
        // still protected through sources_.
        finish_source(p);
        restore_parked(p);
    }

    // A parked source that did not move after all goes back to its name.
    void restore_parked(const Pair& p)
    {
        auto it = parked_.find(p.src);
        if (it == parked_.end() || moved_to_.count(p.src)) return;
        const std::string parked = it->second;
        // Taken out before the rename and put back if it fails, so that a later pair with the same
        // source still finds the file under its temporary name.
        parked_.erase(it);
        Handle dir;
        pf::Status st = pf::open_directory(parent_of(parked), dir);
        if (st) st = pf::rename_at(dir, file_name_of(parked), dir, file_name_of(p.src), false);
        if (st) {
            (void)pf::flush(dir);
        } else {
            parked_[p.src] = parked;
            report_.errors.push_back(p.name + ": left under the temporary name " + parked +
                                     " (its own name could not be given back: " + st.text + ")");
        }
    }

    void handle_pair(Pair& p)
    {
        if (pf::has_control_character(p.src)) throw Failure{"The source path holds a control character"};
        const auto earlier = moved_to_.find(p.src);
        const bool moving = !copy_ && earlier == moved_to_.end();
        const std::string from = earlier != moved_to_.end() ? earlier->second : current_path(p);

        const pf::Kind kind = pf::kind_of(from);
        if (kind == pf::Kind::missing) {
            Handle probe;
            check(pf::open_source(from, probe));  // the system's reason
        }
        if (kind == pf::Kind::other || kind == pf::Kind::directory) {
            report_.refused.push_back(p.name + ": not " + (copy_ ? "copied" : "moved") +
                                      ": it is not a regular file (a FIFO, device, socket or folder)");
            return;
        }
        if (moving && kind == pf::Kind::link) {
            report_.refused.push_back(
                p.name + ": not moved: it is a symbolic link, and moving it would leave the recording behind (" +
                (real_path(from).empty() ? std::string("it leads nowhere") : "it leads to " + real_path(from)) + ")");
            return;
        }

        const std::vector<std::string> components = safe_components(p.sub);
        const std::string dir_path = destination_dir(dest_root_, p.sub);

        // What is at the destination now decides before anything is written.
        Handle dir = open_dest_dir(dest_root_, components);
        if (const auto occupant = pf::info_at(dir, p.name)) {
            const FileIdentity& id = occupant->identity;
            const bool same_file = (p.recording && id == *p.recording) || (p.entry && id == *p.entry);
            auto placed = placed_from_.find(id);
            if (same_file || (placed != placed_from_.end() && placed->second == p.src)) {
                // Already in its place: the source itself, or this source placed earlier in the run.
                if (moving) moved_to_[p.src] = dir_path + pf::PATH_SEP + p.name;
                return;
            }
            if (policy_ == ConflictPolicy::Skip && !placed_.count(id)) {
                report_.skipped.push_back(p.name);
                return;
            }
        }

        std::string target;
        bool across = options_.force_cross_volume;
        if (moving && !across) {
            Handle from_dir;
            check(pf::open_directory(parent_of(from), from_dir));
            step(TransferStep::Placing, from, dir_path + pf::PATH_SEP + p.name);
            try {
                target = put_in_place(from_dir, file_name_of(from), dir, p.name);
            } catch (const CrossVolume&) {
                across = true;
            }
            if (!across) {
                note_placed(p, dir, dir_path, target);
                step(TransferStep::Moved, p.src, dir_path + pf::PATH_SEP + target);
                // The file has moved: a failing flush is said as such, never as a failed move.
                pf::Status flushed;
                try {
                    flush_file_at(dir, target);
                    flushed = pf::flush(dir);
                } catch (const Failure& f) {
                    flushed = {pf::Errc::other, f.text};
                }
                (void)pf::flush(from_dir);
                if (!flushed)
                    report_.errors.push_back(p.name + ": moved to " + dir_path + pf::PATH_SEP + target +
                                             ", but flushing it to stable storage failed: " + flushed.text);
                return;
            }
        }

        Handle in;
        const pf::Status opened = pf::open_source(from, in);
        if (opened.code == pf::Errc::not_regular) {
            // A link leading to one, or the file changed since: never wait on it.
            report_.refused.push_back(p.name + ": not " + (copy_ ? "copied" : "moved") +
                                      ": it is not a regular file (a FIFO, device, socket or folder)");
            return;
        }
        check(opened);
        const std::string tmp = copy_to_temp(dir, p.name, in, moving, options_);
        if (moving) step(TransferStep::Placing, from, dir_path + pf::PATH_SEP + p.name);
        try {
            target = put_in_place(dir, tmp, dir, p.name);
        } catch (...) {
            (void)pf::remove_at(dir, tmp);
            throw;
        }
        (void)pf::flush(dir);
        note_placed(p, dir, dir_path, target);
        if (moving) {
            Handle from_dir;
            pf::Status removed = pf::open_directory(parent_of(from), from_dir);
            if (removed) removed = pf::remove_at(from_dir, file_name_of(from));
            if (!removed)
                throw Failure{"Copied to the destination, but the source could not be deleted (" + removed.text +
                              "): " + p.src};
            (void)pf::flush(from_dir);
            step(TransferStep::Moved, p.src, dir_path + pf::PATH_SEP + target);
        }
    }

    // Must be called after every successful placement, with the name really used. The identity is
    // read from the destination because a copy is a new file with an identity of its own.
    void note_placed(const Pair& p, const Handle& dir, const std::string& dir_path, const std::string& target)
    {
        if (const auto info = pf::info_at(dir, target)) {
            placed_.insert(info->identity);
            placed_from_[info->identity] = p.src;
        }
        if (target != p.name) {
            const std::string sub = safe_subpath(p.sub);
            report_.renamed.push_back(p.name + " \u2192 " + (sub.empty() ? "" : sub + PATH_SEP) + target);
        }
        // Only the first placement of a move is kept, so later ones all read from the same file. A
        // copy run records nothing and always reads the planned source.
        if (!copy_ && !moved_to_.count(p.src)) moved_to_[p.src] = dir_path + pf::PATH_SEP + target;
    }

    std::string dest_root_;
    bool copy_;
    ConflictPolicy policy_;
    // These two are references, not copies, so the caller's objects must live until run returns.
    const TransferProgress& progress_;
    const TransferOptions& options_;
    std::vector<Pair> pairs_;
    TransferReport report_;
    int counter_ = 0;

    IdentitySet sources_;   // every source: the recordings and the names planned
    IdentitySet pending_;   // move: recordings not handled yet (still at their place)
    IdentitySet placed_;    // files put into place in this run
    // Tells which source a placed file came from, so the same source listed twice for one folder
    // is recognised as done instead of getting a numbered twin.
    std::unordered_map<FileIdentity, std::string, pf::FileIdentityHash> placed_from_;
    std::unordered_map<std::string, std::string> moved_to_;  // source -> where it went
    std::unordered_map<std::string, std::string> parked_;    // source -> temporary place
};

} // namespace

// An empty subpath gives the root unchanged. A root that already ends in a separator gets no
// second one, so "/out/" and "/out" lead to the same folder text for a given subpath.
std::string destination_dir(const std::string& dest_root, const std::string& subpath)
{
    const std::string sub = safe_subpath(subpath);
    if (sub.empty()) return dest_root;
    if (!dest_root.empty() && (dest_root.back() == '/' || dest_root.back() == PATH_SEP)) return dest_root + sub;
    return dest_root + PATH_SEP + sub;
}

std::string destination_path(const std::string& dest_root, const std::string& subpath, const std::string& source)
{
    return destination_dir(dest_root, subpath) + PATH_SEP + file_name_of(source);
}

// Counts plan entries, not files: two sources bound for the same taken name count twice. A folder
// or a link in the way counts too, and nothing is changed on disk.
int count_existing_destinations(const SortPlan& plan, const std::string& dest_root)
{
    int n = 0;
    for (const auto& [sub, sources] : plan)
        for (const std::string& src : sources)
            n += pf::kind_of(destination_path(dest_root, sub, src)) != pf::Kind::missing ? 1 : 0;
    return n;
}

TransferReport transfer_files(const SortPlan& plan, const std::string& dest_root, bool copy, ConflictPolicy policy,
                              const TransferProgress& progress, const TransferOptions& options)
{
    // The Transfer lives only for this call, so nothing learned in one run carries over to the
    // next.
    return Transfer(plan, dest_root, copy, policy, progress, options).run();
}

// Takes its own copies of the plan and options and touches no file before run is called.
FileTransferWorker::FileTransferWorker(SortPlan plan, std::string dest_root, bool copy, ConflictPolicy on_conflict,
                                       TransferOptions options)
    : plan_(std::move(plan)), dest_root_(std::move(dest_root)), copy_(copy), on_conflict_(on_conflict),
      options_(options)
{
}

void FileTransferWorker::run()
{
    // The signals carry Qt strings, so each list is converted from UTF-8 once, after the transfer
    // has ended.
    auto to_list = [](const std::vector<std::string>& v) {
        QStringList out;
        for (const std::string& s : v) out << QString::fromStdString(s);
        return out;
    };
    TransferReport report = transfer_files(
        plan_, dest_root_, copy_, on_conflict_,
        [this](int i, int total, const std::string& name) { emit progress(i, total, QString::fromStdString(name)); },
        options_);
    emit finished(to_list(report.errors), to_list(report.skipped), to_list(report.renamed), to_list(report.refused));
}

} // namespace mql
