#pragma once
// What the operating system offers for files beyond Qt: the identity of a file,
// flushing to stable storage, putting a finished file into place without
// replacing an existing one, opening without following links, working relative
// to an open folder, and whether a volume compares names case-insensitively.
//
// Plain C++: paths and names are UTF-8 std::strings, failures are returned as
// values and never thrown. One implementation per platform family (POSIX for
// Linux and macOS, Win32 for Windows) is selected by the build; callers include
// no operating-system header.
//
// Names given to the *_at functions are single components: no separator, not
// "." or "..", no control character. Anything else is refused with
// Errc::invalid_name before the system is asked.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace mql::platform {

// ---- Path rules -------------------------------------------------------------------
// The one place that decides how paths are spelled on this platform.
#ifdef _WIN32
inline constexpr bool WINDOWS_PATHS = true;
inline constexpr char PATH_SEP = '\\';
inline constexpr std::string_view PATH_SEPARATORS = "/\\";
#else
inline constexpr bool WINDOWS_PATHS = false;
inline constexpr char PATH_SEP = '/';
inline constexpr std::string_view PATH_SEPARATORS = "/";
#endif
// True for a drive prefix ("C:") at the start of `component` on Windows; always
// false elsewhere, where "X:Men" is an ordinary name.
bool has_drive_prefix(std::string_view component);
// True when `text` holds a control character (U+0000 to U+001F, U+007F).
bool has_control_character(std::string_view text);
// A std::filesystem path from UTF-8 text, and a path as UTF-8 text. Paths in this
// program are UTF-8; std::filesystem reads a plain std::string in the system's
// code page on Windows (not UTF-8), so paths cross into it only through these.
inline std::filesystem::path to_path(std::string_view utf8)
{
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}
inline std::string from_path(const std::filesystem::path& p)
{
    const std::u8string s = p.u8string();
    return std::string(reinterpret_cast<const char*>(s.data()), s.size());
}

// ---- Results -----------------------------------------------------------------------
enum class Errc {
    none,
    exists,        // the name is taken (a no-replace rename or an exclusive create refused)
    not_found,
    cross_volume,  // a rename between two volumes
    is_link,       // a symbolic link (or reparse point) where links are not followed
    not_directory,
    invalid_name,  // refused before asking the system (see above)
    unsupported,   // the platform or the file system cannot do this
    not_regular,   // a FIFO, socket, device or folder where a regular file is needed
    other,
};

struct Status {
    Errc code = Errc::none;
    std::string text;  // the platform's message; empty on success
    bool ok() const { return code == Errc::none; }
    explicit operator bool() const { return ok(); }
};

// ---- Identity ------------------------------------------------------------------------
// Which file a name stands for: device and inode on POSIX; volume serial number
// and file index on Windows. Two names with equal identities are one file.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    std::uint64_t index_high = 0;  // upper half of a 128-bit file id (Windows, ReFS); 0 elsewhere
    bool operator==(const FileIdentity&) const = default;
};
struct FileIdentityHash {
    std::size_t operator()(const FileIdentity& id) const noexcept
    {
        return std::hash<std::uint64_t>{}(id.volume * 0x9e3779b97f4a7c15ULL ^ id.index ^ (id.index_high << 1));
    }
};

enum class Kind { missing, file, directory, link, other };

// Identity of the file at `path`; with follow_links the file a link leads to,
// otherwise the link itself. nullopt when there is none.
std::optional<FileIdentity> file_identity(const std::string& path, bool follow_links = true);
// What `path` names, without following a final link.
Kind kind_of(const std::string& path);

// ---- Open files and folders --------------------------------------------------------
// An open file or folder. Move-only; closed on destruction.
class Handle {
public:
    Handle() = default;
    explicit Handle(std::intptr_t native) : native_(native) {}
    ~Handle();
    Handle(Handle&& o) noexcept : native_(o.release()) {}
    Handle& operator=(Handle&& o) noexcept;
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    bool is_open() const { return native_ != INVALID; }
    void close();
    std::intptr_t native() const { return native_; }  // file descriptor, or HANDLE on Windows
    std::intptr_t release();

    static constexpr std::intptr_t INVALID = -1;

private:
    std::intptr_t native_ = INVALID;
};

struct FileInfo {
    FileIdentity identity;
    Kind kind = Kind::other;
    std::int64_t size = 0;
};

// Opens a folder by path (following links: the caller decides what a root may be).
Status open_directory(const std::string& path, Handle& out);
// Opens the folder `name` inside `dir` without following a link: a link gives
// Errc::is_link, anything else that is not a folder Errc::not_directory.
Status open_directory_at(const Handle& dir, const std::string& name, Handle& out);
// Creates the folder `name` inside `dir`; Errc::exists when the name is taken.
Status make_directory_at(const Handle& dir, const std::string& name);
// Opens a file for reading; without follow_links a final link gives Errc::is_link.
Status open_read(const std::string& path, Handle& out, bool follow_links = true);
// Opens a file whose contents are to be copied, never waiting: the open cannot
// block (a FIFO without a writer, a device), and what was opened must be a
// regular file, else Errc::not_regular and nothing stays open. Follows links.
Status open_source(const std::string& path, Handle& out);
// Opens `name` inside `dir` for reading, never following a link.
Status open_read_at(const Handle& dir, const std::string& name, Handle& out);
// Creates `name` inside `dir` for writing, only when the name is free (Errc::exists
// otherwise) and never through a link; readable and writable by the owner only.
Status create_new_at(const Handle& dir, const std::string& name, Handle& out);
// What `name` inside `dir` is, without following a link; nullopt when it is missing
// or cannot be examined.
std::optional<FileInfo> info_at(const Handle& dir, const std::string& name);
Status info(const Handle& h, FileInfo& out);

// Reads up to `size` bytes; `got` 0 at the end of the file.
Status read(const Handle& h, void* buffer, std::size_t size, std::size_t& got);
// Writes all of `size` bytes.
Status write_all(const Handle& h, const void* data, std::size_t size);
// Copies up to `size` bytes from `in` to `out` at their current positions inside
// the system, without passing them through the caller. Errc::unsupported where
// the platform or the pair of volumes cannot; then nothing was copied.
Status copy_range(const Handle& in, const Handle& out, std::size_t size, std::size_t& copied);
// Starts writing the given range of `h` out to the device without waiting; a hint
// that is a no-op where the platform has no such call.
void start_write_out(const Handle& h, std::int64_t offset, std::int64_t length);
// Gives `to` the permission bits and the access and modification times of `from`.
Status copy_attributes(const Handle& from, const Handle& to);

// Forces a file's contents to stable storage (the full-device flush where the
// platform has one). On a folder: its entries, where the platform can (a no-op
// success where it cannot).
Status flush(const Handle& h);

// ---- Putting files into place ------------------------------------------------------
// Renames `from_name` inside `from_dir` to `to_name` inside `to_dir`. Without
// `replace` an existing `to_name` is never replaced: the refusal is Errc::exists,
// decided by the file system where it can (an atomic no-replace rename), otherwise
// by linking the new name and then removing the old one. With `replace` an
// existing file is replaced atomically. Errc::cross_volume when the two folders
// lie on different volumes. A link as `from_name` is renamed, not followed.
Status rename_at(const Handle& from_dir, const std::string& from_name, const Handle& to_dir,
                 const std::string& to_name, bool replace);
// Removes the file `name` inside `dir` (a link itself, never what it leads to).
Status remove_at(const Handle& dir, const std::string& name);

// ---- Names ---------------------------------------------------------------------------
// The longest name one entry of the folder's file system takes, in the units
// `name_length` counts (bytes on POSIX, UTF-16 code units on Windows); 255 when
// it cannot be told.
std::size_t max_name_length(const Handle& dir);
// The length of a UTF-8 name in the units the file system limits.
std::size_t name_length(std::string_view utf8_name);

// ---- Volumes -------------------------------------------------------------------------
// Whether the volume of `folder` compares names case-insensitively ("Take1.wav"
// and "take1.wav" are one name). nullopt when it cannot be told. May create and
// remove a short-lived probe file in `folder`.
std::optional<bool> names_case_insensitive(const std::string& folder);

// ---- Application ---------------------------------------------------------------------
// Sets the identity under which the desktop groups the program's windows (the
// application user model id on Windows); does nothing elsewhere.
void set_application_identity(const std::string& id);

} // namespace mql::platform
