// The file-system seam on Linux and macOS.
#ifndef _WIN32

#include "base/platform/shared.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#endif
#ifdef __APPLE__
#include <sys/attr.h>
#endif

namespace mql::platform {

namespace {

// Wraps POSIX descriptor calls so that callers work with Handle objects and a Status whose Errc
// names the cases they branch on. Functions ending in _at resolve one checked name against an
// already open folder, so renaming that folder's path in the meantime cannot send them elsewhere;
// the others take whole paths. Failures pass through errno, which the next system call may
// overwrite, so it is turned into a Status or saved at once. Functions that open something close
// the caller's output handle first and fill it only on success, so after a failure it is empty.
Status failure(int err, const std::string& what)
{
    Errc code = Errc::other;
    switch (err) {
    case EEXIST:
    case ENOTEMPTY: code = Errc::exists; break;
    case ENOENT: code = Errc::not_found; break;
    case EXDEV: code = Errc::cross_volume; break;
    case ELOOP: code = Errc::is_link; break;
    case ENOTDIR: code = Errc::not_directory; break;
    case ENOSYS:
    case EOPNOTSUPP:
#if defined(ENOTSUP) && ENOTSUP != EOPNOTSUPP
    // Compiled only where the two constants differ: on Linux they are equal, and a repeated case
    // value would not compile.
    case ENOTSUP:
#endif
        code = Errc::unsupported;
        break;
    default: break;
    }
    std::string text = std::strerror(err);
    if (!what.empty()) text += ": " + what;
    return {code, text};
}

// Call this directly after the failed system call, before anything else that can change errno.
Status errno_failure(const std::string& what) { return failure(errno, what); }

int fd_of(const Handle& h) { return static_cast<int>(h.native()); }

// Accepts exactly one path component. A slash or ".." would let the *_at functions leave the
// folder they were given: "a/b" and ".." are refused, "a.b" passes these tests.
bool valid_name(const std::string& name)
{
    if (name.empty() || name == "." || name == "..") return false;
    if (name.find('/') != std::string::npos) return false;
    return !has_control_character(name);
}

Status invalid_name(const std::string& name)
{
    return {Errc::invalid_name, "Not a usable file name: \"" + name + "\""};
}

// Device and inode together name a file, since inode numbers repeat across volumes. The pair is
// reliable only while the file exists, because a freed inode number can be given out again.
FileIdentity identity_of(const struct stat& st)
{
    FileIdentity id;
    id.volume = static_cast<std::uint64_t>(st.st_dev);
    id.index = static_cast<std::uint64_t>(st.st_ino);
    return id;
}

Kind kind_of_mode(mode_t mode)
{
    if (S_ISREG(mode)) return Kind::file;
    if (S_ISDIR(mode)) return Kind::directory;
    if (S_ISLNK(mode)) return Kind::link;
    return Kind::other;
}

// On macOS fsync may leave data in the drive's own cache; F_FULLFSYNC asks the drive to empty it
// too. Where that request is refused, plain fsync is the fallback.
int full_sync(int fd)
{
#ifdef F_FULLFSYNC
    if (::fcntl(fd, F_FULLFSYNC) == 0) return 0;
#endif
    return ::fsync(fd);
}

// The rename that refuses to replace, where the system has one: 0 on success,
// -1 with errno set; ENOSYS/EINVAL/ENOTSUP where it is missing for this system
// or this file system.
int rename_exclusive(int from_dir, const char* from, int to_dir, const char* to)
{
#if defined(__linux__) && defined(SYS_renameat2)
#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif
    // Called by number, so the C library need not offer a wrapper; syscall still returns -1 and
    // sets errno like one.
    return static_cast<int>(::syscall(SYS_renameat2, from_dir, from, to_dir, to, RENAME_NOREPLACE));
#elif defined(__APPLE__) && defined(RENAME_EXCL)
    return ::renameatx_np(from_dir, from, to_dir, to, RENAME_EXCL);
#else
    (void)from_dir;
    (void)from;
    (void)to_dir;
    (void)to;
    // This errno value is what makes rename_at take its hard-link route.
    errno = ENOSYS;
    return -1;
#endif
}

// Gives ten characters from a 36-character set, about 3.7e15 combinations, so a clash is unlikely
// but not excluded. Each thread has its own generator, so no lock is needed.
std::string random_suffix()
{
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    static const char* digits = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string s;
    for (int i = 0; i < 10; ++i) s += digits[rng() % 36];
    return s;
}

} // namespace

// ---- Handle ------------------------------------------------------------------------

void Handle::close()
{
    if (native_ != INVALID) ::close(static_cast<int>(native_));
    // Makes a second close do nothing; otherwise it could close an unrelated file that has since
    // been given the same descriptor number.
    native_ = INVALID;
}

// ---- Identity ----------------------------------------------------------------------

std::optional<FileIdentity> file_identity(const std::string& path, bool follow_links)
{
    // c_str() ends at the first NUL for the system, so "a\0b" would silently be looked up as "a".
    if (path.find('\0') != std::string::npos) return std::nullopt;
    struct stat st {};
    const int r = follow_links ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    if (r != 0) return std::nullopt;
    return identity_of(st);
}

// Describes the entry itself: a symbolic link gives Kind::link even when its target is gone. Any
// lstat failure counts as missing, including a parent folder that may not be searched.
Kind kind_of(const std::string& path)
{
    if (path.find('\0') != std::string::npos) return Kind::missing;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return Kind::missing;
    return kind_of_mode(st.st_mode);
}

// ---- Opening -----------------------------------------------------------------------

Status open_directory(const std::string& path, Handle& out)
{
    out.close();
    if (path.empty() || path.find('\0') != std::string::npos) return invalid_name(path);
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno_failure(path);
    out = Handle(fd);
    return {};
}

// Unlike open_directory, refuses a link as the last step. dir and out must be different objects,
// because out is closed before dir is used.
Status open_directory_at(const Handle& dir, const std::string& name, Handle& out)
{
    out.close();
    if (!valid_name(name)) return invalid_name(name);
    const int fd = ::openat(fd_of(dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        struct stat st {};
        // For a link, O_DIRECTORY with O_NOFOLLOW can fail with ENOTDIR instead of ELOOP, which
        // would read as "not a folder". Looking at the entry itself settles which it is; the first
        // errno is kept in err because this call may overwrite it.
        if (::fstatat(fd_of(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
            return {Errc::is_link, std::string(std::strerror(ELOOP)) + ": " + name};
        return failure(err, name);
    }
    out = Handle(fd);
    return {};
}

Status make_directory_at(const Handle& dir, const std::string& name)
{
    if (!valid_name(name)) return invalid_name(name);
    // The process umask trims these bits: with 022 the folder gets 0755.
    if (::mkdirat(fd_of(dir), name.c_str(), 0777) != 0) return errno_failure(name);
    return {};
}

// Without follow_links a link as the last component fails with ELOOP, reported as Errc::is_link;
// links in earlier folders of the path are still followed.
Status open_read(const std::string& path, Handle& out, bool follow_links)
{
    out.close();
    if (path.empty() || path.find('\0') != std::string::npos) return invalid_name(path);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (follow_links ? 0 : O_NOFOLLOW));
    if (fd < 0) return errno_failure(path);
    out = Handle(fd);
    return {};
}

Status open_source(const std::string& path, Handle& out)
{
    out.close();
    if (path.empty() || path.find('\0') != std::string::npos) return invalid_name(path);
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return errno_failure(path);
    Handle h(fd);
    struct stat st {};
    // Checks the opened descriptor rather than the path, so the answer holds for the very file
    // that will be read.
    if (::fstat(fd, &st) != 0) return errno_failure(path);
    if (!S_ISREG(st.st_mode))
        return {Errc::not_regular, "Not a regular file (a FIFO, device, socket or folder): " + path};
    const int flags = ::fcntl(fd, F_GETFL);
    // Non-blocking mode was needed only for the open; clearing it gives later reads the usual
    // behaviour. A failure here is ignored.
    if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    out = std::move(h);
    return {};
}

Status open_read_at(const Handle& dir, const std::string& name, Handle& out)
{
    out.close();
    if (!valid_name(name)) return invalid_name(name);
    const int fd = ::openat(fd_of(dir), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno_failure(name);
    out = Handle(fd);
    return {};
}

Status create_new_at(const Handle& dir, const std::string& name, Handle& out)
{
    out.close();
    if (!valid_name(name)) return invalid_name(name);
    // O_EXCL makes an existing name fail, even a dangling link, so no file is overwritten. Mode
    // 0600 keeps the content private to the owner until copy_attributes sets the final mode.
    const int fd = ::openat(fd_of(dir), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return errno_failure(name);
    out = Handle(fd);
    return {};
}

std::optional<FileInfo> info_at(const Handle& dir, const std::string& name)
{
    if (!valid_name(name)) return std::nullopt;
    struct stat st {};
    if (::fstatat(fd_of(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return FileInfo{identity_of(st), kind_of_mode(st.st_mode), static_cast<std::int64_t>(st.st_size)};
}

Status info(const Handle& h, FileInfo& out)
{
    struct stat st {};
    if (::fstat(fd_of(h), &st) != 0) return errno_failure({});
    out = FileInfo{identity_of(st), kind_of_mode(st.st_mode), static_cast<std::int64_t>(st.st_size)};
    return {};
}

// ---- Reading and writing -------------------------------------------------------------

Status read(const Handle& h, void* buffer, std::size_t size, std::size_t& got)
{
    got = 0;
    for (;;) {
        const ssize_t n = ::read(fd_of(h), buffer, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno_failure({});
        got = static_cast<std::size_t>(n);
        return {};
    }
}

// A write may take only part of the data: if 4 of 10 bytes go out, p moves on by 4 and 6 remain.
// After an error, an unknown part may already be in the file.
Status write_all(const Handle& h, const void* data, std::size_t size)
{
    const auto* p = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t w = ::write(fd_of(h), p, size);
        if (w < 0) {
            if (errno == EINTR) continue;
            return errno_failure({});
        }
        p += w;
        size -= static_cast<std::size_t>(w);
    }
    return {};
}

Status copy_range(const Handle& in, const Handle& out, std::size_t size, std::size_t& copied)
{
    copied = 0;
#ifdef __linux__
    for (;;) {
        // Null offsets make the call use and advance both files' own positions, so repeated calls
        // continue where the last stopped. It may copy less than size; 0 means the input is at its
        // end.
        const ssize_t n = ::copy_file_range(fd_of(in), nullptr, fd_of(out), nullptr, size, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            // These errors are reported as unsupported, which lets a caller tell "copy it another
            // way" from a real input or output error such as a full disk.
            if (err == EXDEV || err == ENOSYS || err == EINVAL || err == EOPNOTSUPP || err == EPERM)
                return {Errc::unsupported, std::strerror(err)};
            return failure(err, {});
        }
        copied = static_cast<std::size_t>(n);
        return {};
    }
#else
    (void)in;
    (void)out;
    (void)size;
    return {Errc::unsupported, "In-system copy not available"};
#endif
}

// Only starts writing the range's dirty pages and does not wait for them or write metadata, so
// flush is still needed for durability. Being a hint, its result is dropped.
void start_write_out(const Handle& h, std::int64_t offset, std::int64_t length)
{
#ifdef __linux__
    ::sync_file_range(fd_of(h), offset, length, SYNC_FILE_RANGE_WRITE);
#else
    (void)h;
    (void)offset;
    (void)length;
#endif
}

// Run this after the last write to the target, since a later write would renew its modification
// time.
Status copy_attributes(const Handle& from, const Handle& to)
{
    struct stat st {};
    if (::fstat(fd_of(from), &st) != 0) return errno_failure({});
    // The mask drops the file-type bits and keeps permissions plus set-id and sticky bits: 0100644
    // becomes 0644.
    if (::fchmod(fd_of(to), st.st_mode & 07777) != 0) return errno_failure({});
#ifdef __APPLE__
    const struct timespec times[2] = {st.st_atimespec, st.st_mtimespec};
#else
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
#endif
    if (::futimens(fd_of(to), times) != 0) return errno_failure({});
    return {};
}

Status flush(const Handle& h)
{
    if (full_sync(fd_of(h)) != 0) {
        const int err = errno;
        // Some file systems cannot sync a folder; its entries are then as safe as they get.
        struct stat st {};
        // The fstat also tells a folder that cannot be synced from a descriptor that is really
        // invalid: for the latter it fails too, and the error is returned.
        if ((err == EINVAL || err == EBADF) && ::fstat(fd_of(h), &st) == 0 && S_ISDIR(st.st_mode)) return {};
        return failure(err, {});
    }
    return {};
}

// ---- Putting into place ----------------------------------------------------------------

Status rename_at(const Handle& from_dir, const std::string& from_name, const Handle& to_dir,
                 const std::string& to_name, bool replace)
{
    if (!valid_name(from_name)) return invalid_name(from_name);
    if (!valid_name(to_name)) return invalid_name(to_name);
    const int fd_from = fd_of(from_dir);
    const int fd_to = fd_of(to_dir);
    if (replace) {
        // Replaces the target in one step: other processes see either the old file or the new one
        // under that name.
        if (::renameat(fd_from, from_name.c_str(), fd_to, to_name.c_str()) != 0) return errno_failure(to_name);
        return {};
    }
    if (rename_exclusive(fd_from, from_name.c_str(), fd_to, to_name.c_str()) == 0) return {};
    const int err = errno;
    if (err != ENOSYS && err != EINVAL && err != EOPNOTSUPP
#if defined(ENOTSUP) && ENOTSUP != EOPNOTSUPP
        && err != ENOTSUP
#endif
    )
        return failure(err, to_name);
    // No atomic no-replace rename here: a hard link fails on an existing name,
    // then the old name goes.
    if (::linkat(fd_from, from_name.c_str(), fd_to, to_name.c_str(), 0) != 0) return errno_failure(to_name);
    // Both names now lead to the same file. If the old one cannot be removed, the new one is taken
    // away again so that a failed move leaves the source alone. The Status is built first, because
    // the second unlinkat may change errno.
    if (::unlinkat(fd_from, from_name.c_str(), 0) != 0) {
        const Status st = errno_failure(from_name);
        ::unlinkat(fd_to, to_name.c_str(), 0);
        return st;
    }
    return {};
}

Status remove_at(const Handle& dir, const std::string& name)
{
    if (!valid_name(name)) return invalid_name(name);
    // Without AT_REMOVEDIR this refuses a folder; a link is removed itself, not its target.
    if (::unlinkat(fd_of(dir), name.c_str(), 0) != 0) return errno_failure(name);
    return {};
}

// ---- Volumes ---------------------------------------------------------------------------

std::size_t max_name_length(const Handle& dir)
{
    const long n = ::fpathconf(fd_of(dir), _PC_NAME_MAX);
    // fpathconf gives -1 both for an error and for no fixed limit; 255 stands in for either.
    return n > 0 ? static_cast<std::size_t>(n) : 255;
}

// Counts bytes, the unit of the limit above: "é" in UTF-8 counts as 2.
std::size_t name_length(std::string_view utf8_name) { return utf8_name.size(); }

// Tries the cheapest answer first and returns nullopt when nothing can tell, so callers must
// handle "unknown" apart from false.
std::optional<bool> names_case_insensitive(const std::string& folder)
{
    if (folder.empty() || folder.find('\0') != std::string::npos) return std::nullopt;
#if defined(__APPLE__) && defined(_PC_CASE_SENSITIVE)
    errno = 0;
    const long sensitive = ::pathconf(folder.c_str(), _PC_CASE_SENSITIVE);
    // The system reports sensitivity, the function insensitivity, hence the inversion. Any other
    // value falls through to the probe.
    if (sensitive == 0) return true;
    if (sensitive == 1) return false;
#endif
    Handle dir;
    if (!open_directory(folder, dir)) return std::nullopt;
    if (const std::optional<bool> probed = probe_case_insensitivity(dir, random_suffix)) return probed;
#ifdef __linux__
    // A folder that may not be written: the per-folder case-folding flag of ext4 and f2fs.
#ifndef FS_CASEFOLD_FL
#define FS_CASEFOLD_FL 0x40000000
#endif
    int flags = 0;
    if (::ioctl(fd_of(dir), FS_IOC_GETFLAGS, &flags) == 0) return (flags & FS_CASEFOLD_FL) != 0;
#endif
    return std::nullopt;
}

// ---- Application -------------------------------------------------------------------------

void set_application_identity(const std::string&) {}

} // namespace mql::platform

#endif // !_WIN32
