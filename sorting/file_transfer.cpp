#include "sorting/file_transfer.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>
#include <unordered_map>
#include <unordered_set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mql {

namespace {

constexpr std::size_t COPY_BUFFER = 1 << 20;
constexpr std::int64_t WRITE_OUT_CHUNK = 8 << 20;

std::string errno_text(int err) { return std::strerror(err); }

// Owns one file descriptor.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& o) noexcept : fd_(o.release()) {}
    Fd& operator=(Fd&& o) noexcept
    {
        if (this != &o) {
            reset();
            fd_ = o.release();
        }
        return *this;
    }
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }
    int release()
    {
        const int f = fd_;
        fd_ = -1;
        return f;
    }
    void reset()
    {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

struct Failure {
    std::string text;
};

// Forces a file's contents to stable storage: the full-device flush where the
// platform has one, otherwise an ordinary sync.
bool full_sync(int fd)
{
#ifdef F_FULLFSYNC
    if (::fcntl(fd, F_FULLFSYNC) == 0) return true;
#endif
    return ::fsync(fd) == 0;
}

std::string real_path(const std::string& p)
{
    char buf[PATH_MAX];
    if (::realpath(p.c_str(), buf)) return buf;
    return {};
}

bool inside(const std::string& real, const std::string& root_real)
{
    if (real == root_real) return true;
    const std::string prefix = root_real == "/" ? root_real : root_real + "/";
    return real.compare(0, prefix.size(), prefix) == 0;
}

// Opens the directory of `components` under `root`, creating what is missing.
// A symbolic link on the way is followed only when it stays inside the root.
Fd open_dest_dir(const std::string& root, const std::vector<std::string>& components)
{
    std::error_code ec;
    if (!std::filesystem::exists(root, ec)) std::filesystem::create_directories(root, ec);
    Fd cur(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!cur.ok()) throw Failure{errno_text(errno) + ": " + root};
    const std::string root_real = real_path(root);
    std::string cur_real = root_real;
    for (const std::string& c : components) {
        if (::mkdirat(cur.get(), c.c_str(), 0777) != 0 && errno != EEXIST)
            throw Failure{errno_text(errno) + ": " + cur_real + "/" + c};
        Fd next(::openat(cur.get(), c.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.ok()) {
            cur_real += (cur_real == "/" ? "" : "/") + c;
        } else {
            const int err = errno;
            struct stat st {};
            if (::fstatat(cur.get(), c.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode))
                throw Failure{errno_text(err) + ": " + cur_real + "/" + c};
            const std::string target = real_path(cur_real + "/" + c);
            if (target.empty() || root_real.empty() || !inside(target, root_real))
                throw Failure{"Not following a symbolic link that leads outside the destination: " + cur_real +
                              "/" + c};
            next = Fd(::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (!next.ok()) throw Failure{errno_text(errno) + ": " + target};
            cur_real = target;
        }
        cur = std::move(next);
    }
    return cur;
}

bool exists_at(int dirfd, const std::string& name)
{
    struct stat st {};
    return ::fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool exists_path(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// A simple 64-bit checksum of a byte stream, for reading a copy back.
class Checksum {
public:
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

bool write_all(int fd, const unsigned char* p, std::size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

std::string temp_name_for(const std::string& name)
{
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    static const char* digits = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string suffix;
    for (int i = 0; i < 8; ++i) suffix += digits[rng() % 36];
    return "." + name + ".part-" + suffix;
}

// Copies `src` to `name` in `dirfd`: into a temporary file of the same folder,
// with the source's permission bits and times, flushed to stable storage,
// optionally read back and compared, then renamed over any existing file.
void copy_into(int dirfd, const std::string& name, const std::string& src, bool verify,
               const TransferOptions& options)
{
    Fd in(::open(src.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in.ok()) throw Failure{errno_text(errno) + ": " + src};
    struct stat st {};
    if (::fstat(in.get(), &st) != 0) throw Failure{errno_text(errno) + ": " + src};
    if (!S_ISREG(st.st_mode)) throw Failure{"Not a regular file: " + src};

    std::string tmp;
    Fd out;
    for (int attempt = 0; attempt < 100 && !out.ok(); ++attempt) {
        tmp = temp_name_for(name);
        out = Fd(::openat(dirfd, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!out.ok() && errno != EEXIST) throw Failure{errno_text(errno) + ": " + name};
    }
    if (!out.ok()) throw Failure{"Could not create a temporary file for " + name};

    try {
#ifdef POSIX_FADV_SEQUENTIAL
        ::posix_fadvise(in.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
        Checksum written;
        std::int64_t copied = 0;
        bool streamed = false;
#ifdef __linux__
        // In-kernel copy when nothing has to see the bytes, in chunks whose write-out
        // starts at once: the flush at the end then waits for little more than the tail.
        if (!verify && options.fail_after_bytes < 0) {
            streamed = true;
            while (copied < st.st_size) {
                const auto chunk = static_cast<std::size_t>(std::min<std::int64_t>(st.st_size - copied, WRITE_OUT_CHUNK));
                const ssize_t n = ::copy_file_range(in.get(), nullptr, out.get(), nullptr, chunk, 0);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) {
                    if (copied == 0 && n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL ||
                                                  errno == EOPNOTSUPP || errno == EPERM)) {
                        streamed = false;  // fall back to reading and writing
                        break;
                    }
                    if (n < 0) throw Failure{errno_text(errno) + ": " + name};
                    break;  // source shrank
                }
                ::sync_file_range(out.get(), copied, n, SYNC_FILE_RANGE_WRITE);
                copied += n;
            }
        }
#endif
        if (!streamed) {
            std::vector<unsigned char> buf(COPY_BUFFER);
            for (;;) {
                const ssize_t n = ::read(in.get(), buf.data(), buf.size());
                if (n < 0) {
                    if (errno == EINTR) continue;
                    throw Failure{errno_text(errno) + ": " + src};
                }
                if (n == 0) break;
                std::size_t len = static_cast<std::size_t>(n);
                if (options.fail_after_bytes >= 0 && copied + n > options.fail_after_bytes) {
                    const auto part = static_cast<std::size_t>(options.fail_after_bytes - copied);
                    write_all(out.get(), buf.data(), part);
                    throw Failure{errno_text(EIO) + ": " + name};
                }
                if (verify) written.add(buf.data(), len);
                if (!write_all(out.get(), buf.data(), len)) throw Failure{errno_text(errno) + ": " + name};
#ifdef __linux__
                ::sync_file_range(out.get(), copied, n, SYNC_FILE_RANGE_WRITE);
#endif
                copied += n;
            }
        }

        if (::fchmod(out.get(), st.st_mode & 07777) != 0) throw Failure{errno_text(errno) + ": " + name};
#ifdef __APPLE__
        const struct timespec times[2] = {st.st_atimespec, st.st_mtimespec};
#else
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
#endif
        if (::futimens(out.get(), times) != 0) throw Failure{errno_text(errno) + ": " + name};
        if (!full_sync(out.get())) throw Failure{errno_text(errno) + ": " + name};

        if (verify) {
            struct stat ost {};
            if (::fstat(out.get(), &ost) != 0) throw Failure{errno_text(errno) + ": " + name};
            Fd back(::openat(dirfd, tmp.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
            if (!back.ok()) throw Failure{errno_text(errno) + ": " + name};
            Checksum read_back;
            std::vector<unsigned char> buf(COPY_BUFFER);
            std::int64_t total = 0;
            for (;;) {
                const ssize_t n = ::read(back.get(), buf.data(), buf.size());
                if (n < 0) {
                    if (errno == EINTR) continue;
                    throw Failure{errno_text(errno) + ": " + name};
                }
                if (n == 0) break;
                read_back.add(buf.data(), static_cast<std::size_t>(n));
                total += n;
            }
            if (ost.st_size != st.st_size || total != copied || copied != st.st_size ||
                read_back.value() != written.value())
                throw Failure{"The copy does not match the source (size or checksum); the source was kept: " + src};
        }
        out.reset();
        if (::renameat(dirfd, tmp.c_str(), dirfd, name.c_str()) != 0)
            throw Failure{errno_text(errno) + ": " + name};
        full_sync(dirfd);
    } catch (...) {
        out.reset();
        ::unlinkat(dirfd, tmp.c_str(), 0);
        throw;
    }
}

void sync_file_at(int dirfd, const std::string& name)
{
    Fd f(::openat(dirfd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!f.ok()) throw Failure{errno_text(errno) + ": " + name};
    if (!full_sync(f.get())) throw Failure{errno_text(errno) + ": " + name};
    full_sync(dirfd);
}

// "Name (k).ext" for the first k >= 2 free in the folder and not taken in this run.
std::string distinct_name(int dirfd, const std::string& dir_key, const std::string& name,
                          const std::unordered_map<std::string, std::string>& claimed)
{
    const std::size_t dot = name.rfind('.');
    const bool has_ext = dot != std::string::npos && dot > 0;
    const std::string stem = has_ext ? name.substr(0, dot) : name;
    const std::string ext = has_ext ? name.substr(dot) : "";
    for (int k = 2;; ++k) {
        std::string candidate = stem + " (" + std::to_string(k) + ")" + ext;
        if (!claimed.count(dir_key + "/" + candidate) && !exists_at(dirfd, candidate)) return candidate;
    }
}

} // namespace

std::string destination_dir(const std::string& dest_root, const std::string& subpath)
{
    const std::string sub = safe_subpath(subpath);
    if (sub.empty()) return dest_root;
    if (!dest_root.empty() && dest_root.back() == PATH_SEP) return dest_root + sub;
    return dest_root + PATH_SEP + sub;
}

std::string destination_path(const std::string& dest_root, const std::string& subpath, const std::string& source)
{
    return destination_dir(dest_root, subpath) + PATH_SEP + file_name_of(source);
}

int count_existing_destinations(const SortPlan& plan, const std::string& dest_root)
{
    int n = 0;
    for (const auto& [sub, sources] : plan)
        for (const std::string& src : sources) n += exists_path(destination_path(dest_root, sub, src)) ? 1 : 0;
    return n;
}

TransferReport transfer_files(const SortPlan& plan, const std::string& dest_root, bool copy, ConflictPolicy policy,
                              const TransferProgress& progress, const TransferOptions& options)
{
    TransferReport report;
    std::vector<std::pair<std::string, std::string>> pairs;  // (source, subpath)
    for (const auto& [sub, sources] : plan)
        for (const std::string& src : sources) pairs.emplace_back(src, sub);
    report.total = static_cast<int>(pairs.size());

    // Destination written in this run (folder key + "/" + name) -> its source;
    // where a moved source went, so that a second placement copies from there.
    std::unordered_map<std::string, std::string> claimed;
    std::unordered_map<std::string, std::string> moved_to;

    for (int i = 0; i < report.total; ++i) {
        const auto& [src, sub] = pairs[static_cast<std::size_t>(i)];
        const std::string name = file_name_of(src);
        if (progress) progress(i, report.total, name);
        try {
            const std::vector<std::string> components = safe_components(sub);
            const std::string dir_key = destination_dir(dest_root, sub);
            std::string target = name;
            auto claim = claimed.find(dir_key + "/" + name);
            if (claim != claimed.end() && claim->second == src) continue;  // the same file twice: already there

            if (claim == claimed.end() && policy == ConflictPolicy::Skip && exists_path(dir_key + PATH_SEP + name)) {
                report.skipped.push_back(name);
                continue;
            }
            Fd dir = open_dest_dir(dest_root, components);
            if (claim != claimed.end()) {
                target = distinct_name(dir.get(), dir_key, name, claimed);
                report.renamed.push_back(name + " \u2192 " + target);
            }

            const auto earlier = moved_to.find(src);
            const std::string from = earlier != moved_to.end() ? earlier->second : src;
            if (copy || earlier != moved_to.end()) {
                copy_into(dir.get(), target, from, false, options);
            } else {
                bool renamed = false;
                if (!options.force_cross_volume) {
                    if (::renameat(AT_FDCWD, src.c_str(), dir.get(), target.c_str()) == 0) renamed = true;
                    else if (errno != EXDEV) throw Failure{errno_text(errno) + ": " + src};
                }
                if (renamed) {
                    sync_file_at(dir.get(), target);
                } else {
                    copy_into(dir.get(), target, src, true, options);
                    if (::unlink(src.c_str()) != 0)
                        throw Failure{"Copied to the destination, but the source could not be deleted (" +
                                      errno_text(errno) + "): " + src};
                }
                moved_to[src] = dir_key + PATH_SEP + target;
            }
            claimed[dir_key + "/" + target] = src;
        } catch (const Failure& f) {
            report.errors.push_back(name + ": " + f.text);
        } catch (const std::exception& e) {
            report.errors.push_back(name + ": " + e.what());
        }
    }
    return report;
}

FileTransferWorker::FileTransferWorker(SortPlan plan, std::string dest_root, bool copy, ConflictPolicy on_conflict,
                                       TransferOptions options)
    : plan_(std::move(plan)), dest_root_(std::move(dest_root)), copy_(copy), on_conflict_(on_conflict),
      options_(options)
{
}

void FileTransferWorker::run()
{
    auto to_list = [](const std::vector<std::string>& v) {
        QStringList out;
        for (const std::string& s : v) out << QString::fromStdString(s);
        return out;
    };
    TransferReport report = transfer_files(
        plan_, dest_root_, copy_, on_conflict_,
        [this](int i, int total, const std::string& name) { emit progress(i, total, QString::fromStdString(name)); },
        options_);
    emit finished(to_list(report.errors), to_list(report.skipped), to_list(report.renamed));
}

} // namespace mql
