// The file-system seam on Windows: plain Win32, wide-character paths.
//
// Win32 has no "open relative to a folder handle" call, so the *_at functions
// take the folder's final path from its handle (the handle keeps the folder
// from being removed or renamed while it is open, as Windows opens folders
// without delete sharing) and work on that path plus the one checked name.
#ifdef _WIN32

#include "base/platform/shared.h"

#include <atomic>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace mql::platform {

namespace {

// Asks for the length first, then converts into a string of exactly that size. The byte count is
// passed explicitly, so no terminator is added to the count and an embedded NUL is carried over;
// functions taking a whole path therefore check for one beforehand.
std::wstring wide(const std::string& utf8)
{
    // The conversion call treats a length of zero as an error, so empty text returns early.
    if (utf8.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
    return w;
}

// Works like wide in the other direction: one call measures and the second fills the buffer. The
// sizes differ, as "é" is one wchar_t but two bytes.
std::string utf8(const std::wstring& w)
{
    if (w.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

// A path as the system is to be given it: an absolute one in the extended-length
// form ("\\?\C:\...", "\\?\UNC\server\share\..."), after the system's own
// normalising (either separator, "." and ".."), so that no path is refused for
// being longer than MAX_PATH (260 units: a long recording's name in a deep session
// folder passes it, and this program does not rely on the system's opt-in for
// long paths); a device name or anything that does not resolve stays as it is.
std::wstring system_path(const std::string& utf8)
{
    const std::wstring w = wide(utf8);
    if (w.rfind(L"\\\\?\\", 0) == 0) return w;
    DWORD n = GetFullPathNameW(w.c_str(), 0, nullptr, nullptr);
    if (n == 0) return w;
    std::wstring full(n, L'\0');
    n = GetFullPathNameW(w.c_str(), n, full.data(), nullptr);
    if (n == 0 || n >= full.size()) return w;
    full.resize(n);
    if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\') return L"\\\\?\\" + full;
    if (full.rfind(L"\\\\", 0) == 0 && full.rfind(L"\\\\.\\", 0) != 0 && full.rfind(L"\\\\?\\", 0) != 0)
        return L"\\\\?\\UNC\\" + full.substr(2);
    return w;
}

// Gives a Win32 error code as UTF-8 text without its closing full stop and line break, so that
// failure can append ": name". "Access is denied.\r\n" becomes "Access is denied".
std::string system_message(DWORD err)
{
    wchar_t* buf = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address in
    // buf, hence the cast of a pointer to a pointer; LocalFree must release it.
    // FORMAT_MESSAGE_IGNORE_INSERTS leaves marks such as %1 alone, since no arguments are passed
    // for them.
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, err, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
    std::wstring text = n && buf ? std::wstring(buf, n) : std::wstring();
    if (buf) LocalFree(buf);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' || text.back() == L'.'))
        text.pop_back();
    // A code without a system text still yields a message: 12345 would read "error 12345".
    if (text.empty()) {
        char code[32];
        std::snprintf(code, sizeof code, "error %lu", static_cast<unsigned long>(err));
        return code;
    }
    return utf8(text);
}

// Chooses the Errc that callers can branch on and builds the text from the system's message. Codes
// not listed, such as ERROR_ACCESS_DENIED, stay Errc::other. When `what` is empty, no ": name"
// part is added.
Status failure(DWORD err, const std::string& what)
{
    Errc code = Errc::other;
    switch (err) {
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
    case ERROR_DIR_NOT_EMPTY: code = Errc::exists; break;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: code = Errc::not_found; break;
    case ERROR_NOT_SAME_DEVICE: code = Errc::cross_volume; break;
    case ERROR_CANT_ACCESS_FILE:
    case ERROR_CANT_RESOLVE_FILENAME: code = Errc::is_link; break;
    case ERROR_DIRECTORY: code = Errc::not_directory; break;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
    case ERROR_CALL_NOT_IMPLEMENTED: code = Errc::unsupported; break;
    default: break;
    }
    std::string text = system_message(err);
    if (!what.empty()) text += ": " + what;
    return {code, text};
}

// Must run directly after the failed call, because another Win32 call, CloseHandle included, may
// replace the thread's last error.
Status last_failure(const std::string& what) { return failure(GetLastError(), what); }

// Only borrows the native value; the Handle still owns it.
HANDLE handle_of(const Handle& h) { return reinterpret_cast<HANDLE>(h.native()); }
// Passes ownership to the Handle, whose destructor closes it. Wrap a HANDLE once, after testing
// for INVALID_HANDLE_VALUE, and do not close it by hand afterwards.
Handle wrap(HANDLE h) { return Handle(reinterpret_cast<std::intptr_t>(h)); }

// Compares the part before the first dot, without trailing blanks and with ASCII letters raised:
// "com1 .txt" gives "COM1" and matches, while "COM10" has five characters and does not.
bool is_reserved_device_name(const std::string& name)
{
    // CON, PRN, AUX, NUL, COM1-9, LPT1-9, also with an extension ("nul.wav").
    std::string stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    for (char& c : stem)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL") return true;
    // The length test comes first, so stem[3] is read only when it exists.
    return stem.size() == 4 && (stem.rfind("COM", 0) == 0 || stem.rfind("LPT", 0) == 0) && stem[3] >= '1' &&
           stem[3] <= '9';
}

// One name inside a folder: no separator, no drive or stream colon, none of
// the characters Windows refuses, no trailing dot or blank (Windows would
// silently drop them and reach another file), no device name.
bool valid_name(const std::string& name)
{
    // "." and ".." would lead to the folder itself or its parent, not to an entry in it.
    if (name.empty() || name == "." || name == "..") return false;
    if (name.find_first_of("/\\:*?\"<>|") != std::string::npos) return false;
    // This also refuses NUL, at which c_str() would cut the name short and so reach a different
    // file.
    if (has_control_character(name)) return false;
    if (name.back() == '.' || name.back() == ' ') return false;
    return !is_reserved_device_name(name);
}

// Also used for whole paths that are empty or hold a NUL. It does not consult the last error, as
// no system call has been made at that point.
Status invalid_name(const std::string& name)
{
    return {Errc::invalid_name, "Not a usable file name: \"" + name + "\""};
}

// The folder's final path, in the long-path form ("\\?\C:\..."), or empty.
std::wstring folder_path(const Handle& dir)
{
    std::vector<wchar_t> buf(512);
    for (;;) {
        // On success the result is the length without the terminator; when the buffer is too small
        // it is the size needed, terminator included. A path of 600 characters first returns 601,
        // the buffer grows to 602, and the second round returns 600.
        const DWORD n = GetFinalPathNameByHandleW(handle_of(dir), buf.data(), static_cast<DWORD>(buf.size()),
                                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0) return {};
        if (n < buf.size()) return std::wstring(buf.data(), n);
        buf.resize(n + 1);
    }
}

// The name is appended unchecked, so it must have passed valid_name first. An empty result means
// the folder's path could not be obtained, and callers must test for it before using the path.
std::wstring child_path(const Handle& dir, const std::string& name)
{
    std::wstring base = folder_path(dir);
    if (base.empty()) return {};
    // A volume root such as "\\?\C:\" already ends in a separator, which must not be doubled.
    if (base.back() != L'\\') base += L'\\';
    return base + wide(name);
}

// Lets others read, write, rename and delete the file while it is open here. Folder handles and
// newly created files are opened with narrower sharing.
constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Returns a raw handle that the caller must close. Asking only for attributes lets it look at
// files whose contents are locked or not readable to the user.
HANDLE open_for_attributes(const std::wstring& path, bool follow_links)
{
    // FILE_FLAG_BACKUP_SEMANTICS is needed for CreateFileW to open a folder at all.
    // FILE_FLAG_OPEN_REPARSE_POINT opens the link itself instead of its target.
    return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, SHARE_ALL, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | (follow_links ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
}

// A symbolic link or junction (not every reparse point: cloud placeholders
// and deduplicated files are ordinary files to the user).
bool is_link_handle(HANDLE h, DWORD attributes)
{
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
    FILE_ATTRIBUTE_TAG_INFO tag{};
    // When the tag cannot be read the entry counts as a link, so functions that refuse links
    // refuse it too.
    if (!GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag)) return true;
    return tag.ReparseTag == IO_REPARSE_TAG_SYMLINK || tag.ReparseTag == IO_REPARSE_TAG_MOUNT_POINT;
}

// Describes the object the handle stands for. A link shows up as Kind::link only if the handle was
// opened with FILE_FLAG_OPEN_REPARSE_POINT; otherwise the system has already followed it to its
// target.
bool handle_info(HANDLE h, FileInfo& out)
{
    BY_HANDLE_FILE_INFORMATION bi{};
    if (!GetFileInformationByHandle(h, &bi)) return false;
    out.identity.volume = bi.dwVolumeSerialNumber;
    // Joins two 32-bit halves. The high one is widened before the shift, as shifting a 32-bit
    // value by 32 is undefined; high 1 and low 5 give 0x100000005.
    out.identity.index = (static_cast<std::uint64_t>(bi.nFileIndexHigh) << 32) | bi.nFileIndexLow;
    out.identity.index_high = 0;
    // Tested before the directory case, because a junction or a link to a folder carries the
    // directory attribute as well.
    if (is_link_handle(h, bi.dwFileAttributes)) out.kind = Kind::link;
    else if (bi.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) out.kind = Kind::directory;
    else out.kind = Kind::file;
    out.size = static_cast<std::int64_t>((static_cast<std::uint64_t>(bi.nFileSizeHigh) << 32) | bi.nFileSizeLow);
    return true;
}

// Shared by all threads that probe a folder, hence atomic; it keeps their probe suffixes apart
// within one process.
std::atomic<std::uint64_t> probe_counter{0};

} // namespace

// ---- Handle ------------------------------------------------------------------------

void Handle::close()
{
    // Resetting native_ afterwards makes a repeated close do nothing, which matters because the
    // destructor calls close again.
    if (native_ != INVALID) CloseHandle(reinterpret_cast<HANDLE>(native_));
    native_ = INVALID;
}

// ---- Identity ----------------------------------------------------------------------

std::optional<FileIdentity> file_identity(const std::string& path, bool follow_links)
{
    if (path.empty() || path.find('\0') != std::string::npos) return std::nullopt;
    const HANDLE h = open_for_attributes(system_path(path), follow_links);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    FileInfo fi;
    const bool ok = handle_info(h, fi);
    CloseHandle(h);
    if (!ok) return std::nullopt;
    return fi.identity;
}

Kind kind_of(const std::string& path)
{
    if (path.empty() || path.find('\0') != std::string::npos) return Kind::missing;
    const HANDLE h = open_for_attributes(system_path(path), false);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD err = GetLastError();
        return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND ? Kind::missing : Kind::other;
    }
    FileInfo fi;
    const bool ok = handle_info(h, fi);
    CloseHandle(h);
    return ok ? fi.kind : Kind::other;
}

// ---- Opening -----------------------------------------------------------------------

Status open_directory(const std::string& path, Handle& out)
{
    out.close();
    if (path.empty() || path.find('\0') != std::string::npos) return invalid_name(path);
    const HANDLE h = CreateFileW(system_path(path).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return last_failure(path);
    FileInfo fi;
    if (!handle_info(h, fi) || fi.kind != Kind::directory) {
        CloseHandle(h);
        return failure(ERROR_DIRECTORY, path);
    }
    out = wrap(h);
    return {};
}

// Opens a direct subfolder and refuses a link in its place with Errc::is_link, so a walk down the
// tree one name at a time does not leave it through a link.
Status open_directory_at(const Handle& dir, const std::string& name, Handle& out)
{
    out.close();
    if (!valid_name(name)) return invalid_name(name);
    const std::wstring path = child_path(dir, name);
    if (path.empty()) return last_failure(name);
    const HANDLE h = CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return last_failure(name);
    FileInfo fi;
    if (!handle_info(h, fi)) {
        // The error is captured before CloseHandle, which could overwrite it.
        const Status st = last_failure(name);
        CloseHandle(h);
        return st;
    }
    // Kind is judged on the open handle, not on the path, so the object tested is the one
    // returned.
    if (fi.kind != Kind::directory) {
        CloseHandle(h);
        if (fi.kind == Kind::link) return {Errc::is_link, "The folder is a link: " + name};
        return failure(ERROR_DIRECTORY, name);
    }
    out = wrap(h);
    return {};
}

Status make_directory_at(const Handle& dir, const std::string& name)
{
    if (!valid_name(name)) return invalid_name(name);
    const std::wstring path = child_path(dir, name);
    if (path.empty()) return last_failure(name);
    // An entry already present is a failure with Errc::exists, even if it is a folder; callers
    // that accept an existing folder must handle that code.
    if (!CreateDirectoryW(path.c_str(), nullptr)) return last_failure(name);
    return {};
}

namespace {
// Common part of open_read and open_read_at, which check the path and close `out` first. `shown`
// is the name used in messages. A folder cannot be opened this way, as FILE_FLAG_BACKUP_SEMANTICS
// is missing.
Status open_file_for_reading(const std::wstring& path, const std::string& shown, bool follow_links, Handle& out)
{
    const HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, SHARE_ALL, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL | (follow_links ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
    if (h == INVALID_HANDLE_VALUE) return last_failure(shown);
    if (!follow_links) {
        FileInfo fi;
        if (handle_info(h, fi) && fi.kind == Kind::link) {
            CloseHandle(h);
            return {Errc::is_link, "The file is a link: " + shown};
        }
    }
    out = wrap(h);
    return {};
}
} // namespace

Status open_read(const std::string& path, Handle& out, bool follow_links)
{
    out.close();
    if (path.empty() || path.find('\0') != std::string::npos) return invalid_name(path);
    return open_file_for_reading(system_path(path), path, follow_links, out);
}

Status open_source(const std::string& path, Handle& out)
{
    out.close();
    if (path.empty() || path.find('\0') != std::string::npos) return invalid_name(path);
    // A folder cannot be opened as a file at all: say what it is.
    const std::wstring system = system_path(path);
    const DWORD attributes = GetFileAttributesW(system.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return {Errc::not_regular, "Not a regular file (a folder): " + path};
    Handle h;
    Status st = open_file_for_reading(system, path, true, h);
    if (!st) return st;
    FileInfo fi;
    if (!handle_info(handle_of(h), fi)) return last_failure(path);
    if (fi.kind != Kind::file || GetFileType(handle_of(h)) != FILE_TYPE_DISK)
        return {Errc::not_regular, "Not a regular file (a pipe, device or folder): " + path};
    out = std::move(h);
    return {};
}

// Never follows a link at `name`, whereas open_read leaves that choice to its caller.
Status open_read_at(const Handle& dir, const std::string& name, Handle& out)
{
    out.close();
    if (!valid_name(name)) return invalid_name(name);
    const std::wstring path = child_path(dir, name);
    if (path.empty()) return last_failure(name);
    return open_file_for_reading(path, name, false, out);
}

// The handle allows reading back as well as writing. Others may only read meanwhile: without
// delete sharing, rename_at and remove_at fail on this name until the handle is closed.
Status create_new_at(const Handle& dir, const std::string& name, Handle& out)
{
    out.close();
    if (!valid_name(name)) return invalid_name(name);
    const std::wstring path = child_path(dir, name);
    if (path.empty()) return last_failure(name);
    // CREATE_NEW fails on any existing name, a link included: nothing is
    // ever written through a link.
    const HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return last_failure(name);
    out = wrap(h);
    return {};
}

// An invalid name, a missing entry and one that cannot be opened all give nullopt; use kind_of
// where missing must be told apart. The data is a snapshot, as the handle is closed before
// returning.
std::optional<FileInfo> info_at(const Handle& dir, const std::string& name)
{
    if (!valid_name(name)) return std::nullopt;
    const std::wstring path = child_path(dir, name);
    if (path.empty()) return std::nullopt;
    const HANDLE h = open_for_attributes(path, false);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    FileInfo fi;
    const bool ok = handle_info(h, fi);
    CloseHandle(h);
    if (!ok) return std::nullopt;
    return fi;
}

Status info(const Handle& h, FileInfo& out)
{
    if (!handle_info(handle_of(h), out)) return last_failure({});
    return {};
}

// ---- Reading and writing -------------------------------------------------------------

Status read(const Handle& h, void* buffer, std::size_t size, std::size_t& got)
{
    got = 0;
    // ReadFile takes a 32-bit count, so one call asks for at most 1 GiB; casting a size of 4 GiB
    // directly would give 0. `got` may therefore be less than `size`, and callers read on until it
    // is 0.
    const DWORD want = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    DWORD n = 0;
    if (!ReadFile(handle_of(h), buffer, want, &n, nullptr)) {
        // End of file is success with `got` at 0, the same result as a ReadFile that succeeds with
        // no bytes.
        if (GetLastError() == ERROR_HANDLE_EOF) return {};
        return last_failure({});
    }
    got = n;
    return {};
}

// Writes in pieces of up to 1 GiB and advances by what was really written: 2.5 GiB takes at least
// three rounds. On failure the bytes of earlier rounds stay in the file. A size of 0 succeeds
// without a call.
Status write_all(const Handle& h, const void* data, std::size_t size)
{
    const auto* p = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
        DWORD n = 0;
        if (!WriteFile(handle_of(h), p, chunk, &n, nullptr)) return last_failure({});
        // A successful call that wrote nothing would otherwise repeat forever.
        if (n == 0) return failure(ERROR_WRITE_FAULT, {});
        p += n;
        size -= n;
    }
    return {};
}

// Reports unsupported with `copied` at 0, so no bytes have moved and the whole range can still be
// copied with read and write_all.
Status copy_range(const Handle&, const Handle&, std::size_t, std::size_t& copied)
{
    copied = 0;
    return {Errc::unsupported, "In-system copy not available"};
}

// Does nothing here; flush is the call that forces data out.
void start_write_out(const Handle&, std::int64_t, std::int64_t) {}

// `to` needs the right to write attributes, which a handle from create_new_at has and one from
// open_read does not.
Status copy_attributes(const Handle& from, const Handle& to)
{
    FILE_BASIC_INFO src{};
    if (!GetFileInformationByHandleEx(handle_of(from), FileBasicInfo, &src, sizeof src)) return last_failure({});
    FILE_BASIC_INFO dst{};
    // The target's own attributes are read first so that all but the read-only mark survive the
    // update below.
    if (!GetFileInformationByHandleEx(handle_of(to), FileBasicInfo, &dst, sizeof dst)) return last_failure({});
    // The times and the read-only mark (Windows' permission bit); a zero
    // leaves the creation and change times as they are.
    dst.CreationTime.QuadPart = 0;
    dst.ChangeTime.QuadPart = 0;
    dst.LastAccessTime = src.LastAccessTime;
    dst.LastWriteTime = src.LastWriteTime;
    // With a target of 0x20 (archive) and a source of 0x03 (read-only and hidden) the result is
    // 0x21: only the read-only bit is taken over.
    dst.FileAttributes = (dst.FileAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY)) |
                         (src.FileAttributes & FILE_ATTRIBUTE_READONLY);
    // Zero would mean "leave unchanged", so clearing the mark on a file that had no other
    // attribute needs FILE_ATTRIBUTE_NORMAL.
    if (dst.FileAttributes == 0) dst.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (!SetFileInformationByHandle(handle_of(to), FileBasicInfo, &dst, sizeof dst)) return last_failure({});
    return {};
}

Status flush(const Handle& h)
{
    if (FlushFileBuffers(handle_of(h))) return {};
    DWORD err = GetLastError();
    // A folder cannot be flushed through a read handle; its entries are
    // written by the file system's own journal.
    FileInfo fi;
    if (handle_info(handle_of(h), fi) && fi.kind == Kind::directory) return {};
    // Windows flushes a file only through a handle that may write: a file
    // opened for reading (one just moved into place) is flushed through a
    // second, writable handle to the same file.
    if (err == ERROR_ACCESS_DENIED) {
        const HANDLE w = ReOpenFile(handle_of(h), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
        if (w == INVALID_HANDLE_VALUE) return last_failure({});
        const BOOL ok = FlushFileBuffers(w);
        err = ok ? ERROR_SUCCESS : GetLastError();
        CloseHandle(w);
        if (ok) return {};
    }
    return failure(err, {});
}

// ---- Putting into place ----------------------------------------------------------------

Status rename_at(const Handle& from_dir, const std::string& from_name, const Handle& to_dir,
                 const std::string& to_name, bool replace)
{
    if (!valid_name(from_name)) return invalid_name(from_name);
    if (!valid_name(to_name)) return invalid_name(to_name);
    const std::wstring from = child_path(from_dir, from_name);
    const std::wstring to = child_path(to_dir, to_name);
    if (from.empty() || to.empty()) return last_failure(to_name);
    // Without MOVEFILE_REPLACE_EXISTING the system refuses an existing target
    // itself; without MOVEFILE_COPY_ALLOWED it never copies across volumes.
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    // An existing target without `replace` comes back as Errc::exists, and a target on another
    // volume as Errc::cross_volume, so callers can react to either.
    if (!MoveFileExW(from.c_str(), to.c_str(), flags)) return last_failure(to_name);
    return {};
}

Status remove_at(const Handle& dir, const std::string& name)
{
    if (!valid_name(name)) return invalid_name(name);
    const std::wstring path = child_path(dir, name);
    if (path.empty()) return last_failure(name);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // A link to a folder is removed as a folder entry, never what it leads to.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        if (!RemoveDirectoryW(path.c_str())) return last_failure(name);
        return {};
    }
    if (DeleteFileW(path.c_str())) return {};
    const DWORD err = GetLastError();
    // Windows refuses to delete a read-only file, where POSIX asks only whether
    // the folder may be written: a read-only recording moved across volumes is
    // removed as it would be there (its copy keeps the read-only mark).
    const DWORD writable = attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    if (err == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_READONLY) && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
        SetFileAttributesW(path.c_str(), writable ? writable : FILE_ATTRIBUTE_NORMAL)) {
        if (DeleteFileW(path.c_str())) return {};
        const DWORD again = GetLastError();
        SetFileAttributesW(path.c_str(), attributes);
        return failure(again, name);
    }
    return failure(err, name);
}

// ---- Volumes ---------------------------------------------------------------------------

std::size_t max_name_length(const Handle& dir)
{
    DWORD longest = 0;
    if (GetVolumeInformationByHandleW(handle_of(dir), nullptr, 0, nullptr, &longest, nullptr, nullptr, 0) &&
        longest > 0)
        return longest;
    return 255;
}

std::size_t name_length(std::string_view utf8_name)
{
    if (utf8_name.empty()) return 0;
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8_name.data(), static_cast<int>(utf8_name.size()), nullptr, 0);
    return n > 0 ? static_cast<std::size_t>(n) : utf8_name.size();
}

std::optional<bool> names_case_insensitive(const std::string& folder)
{
    // No answer, rather than a guess, when the folder cannot be opened or probed.
    if (folder.empty() || folder.find('\0') != std::string::npos) return std::nullopt;
    Handle dir;
    if (!open_directory(folder, dir)) return std::nullopt;
    // Folders can differ from their volume (per-folder case sensitivity), so the
    // folder itself is asked.
    return probe_case_insensitivity(dir, [] {
        char suffix[64];
        // Process, uptime and counter together keep suffixes distinct: process 0x1234 at tick
        // 0x10000 with counter 1 gives "1234-10000-1". The longest result has 42 characters and
        // fits the buffer.
        std::snprintf(suffix, sizeof suffix, "%lx-%llx-%llx", static_cast<unsigned long>(GetCurrentProcessId()),
                      static_cast<unsigned long long>(GetTickCount64()),
                      static_cast<unsigned long long>(++probe_counter));
        return std::string(suffix);
    });
}

// ---- Application -------------------------------------------------------------------------

void set_application_identity(const std::string& id)
{
    // Windows 7 and later; looked up at run time so that no import library
    // decides whether the program starts.
    using SetId = HRESULT(WINAPI*)(PCWSTR);
    const HMODULE shell = LoadLibraryW(L"shell32.dll");
    if (!shell) return;
    const auto set = reinterpret_cast<SetId>(reinterpret_cast<void*>(GetProcAddress(shell, "SetCurrentProcessExplicitAppUserModelID")));
    if (set) set(wide(id).c_str());
}

} // namespace mql::platform

#endif // _WIN32
