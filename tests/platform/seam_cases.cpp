/*
 * Exercises the platform file calls on a real folder, one function per behaviour. A case gets the
 * folder's path and returns an empty string when it passes, or a sentence telling what went wrong.
 * Fixtures are mostly made and read back through the standard library, so a seam call is not
 * judged by its own word alone. The cases share no state but use fixed file names, and some count
 * what the folder holds, so a case needs an empty folder to start in. The table at the end pairs
 * the functions with their names for whoever runs them.
 */
#include "seam_cases.h"

#include "base/platform/file_system.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace mql::platform_cases {

namespace {

namespace fs = std::filesystem;
using namespace mql::platform;

// Going through char8_t makes std::filesystem read the bytes as UTF-8 on any platform; a plain
// std::string would be taken in the native narrow encoding, which on Windows need not be UTF-8.
fs::path to_path(const std::string& utf8)
{
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

// `name` may hold several components, such as "from/x.wav", but must be relative: an absolute one
// would replace `folder` in the path's "/" operator. Nothing is normalised, so "." and ".." stay
// as spelled.
std::string join(const std::string& folder, const std::string& name)
{
    const fs::path p = to_path(folder) / to_path(name);
    const std::u8string s = p.u8string();
    return std::string(reinterpret_cast<const char*>(s.data()), s.size());
}

bool write_text(const std::string& path, const std::string& text)
{
    // Binary mode keeps the bytes as given, without newline translation. If the open fails, the
    // stream turns bad, the write does nothing and the result is false.
    std::ofstream out(to_path(path), std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

std::string read_text(const std::string& path)
{
    std::ifstream in(to_path(path), std::ios::binary);
    // The marker keeps a file that cannot be opened apart from an empty one, and shows up in the
    // message of expect_text.
    if (!in) return "<missing>";
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Follows the cases' own convention, empty for a match and a message otherwise, so a case can
// return the result directly as its last check.
std::string expect_text(const std::string& path, const std::string& want)
{
    const std::string got = read_text(path);
    if (got == want) return {};
    return path + " holds \"" + got + "\", expected \"" + want + "\"";
}

// Fills in for an empty status text, so that a message never ends in a bare colon.
std::string status_text(const Status& st) { return st.text.empty() ? std::string("(no text)") : st.text; }

// Symbolic links need a privilege on Windows; cases about links pass there
// without them when none can be made.
bool make_symlink(const std::string& target, const std::string& link, bool directory)
{
    // The error_code overloads report failure instead of throwing. Windows has separate link types
    // for files and folders, which is why the caller has to say which one the target is.
    std::error_code ec;
    if (directory) fs::create_directory_symlink(to_path(target), to_path(link), ec);
    else fs::create_symlink(to_path(target), to_path(link), ec);
    return !ec;
}

// ---- the cases ----------------------------------------------------------------------

std::string no_replace_refuses_an_existing_name(const std::string& folder)
{
    // The two files differ in content, so reading them afterwards tells which file ended up under
    // which name.
    if (!write_text(join(folder, "new.wav"), "new") || !write_text(join(folder, "take.wav"), "old"))
        return "could not write the fixture";
    Handle dir;
    if (Status st = open_directory(folder, dir); !st) return "open_directory: " + status_text(st);
    const Status refused = rename_at(dir, "new.wav", dir, "take.wav", false);
    if (refused.code != Errc::exists) return "a no-replace rename onto an existing name was not refused as exists";
    // The error code alone is not enough: a rename that overwrote the target and then reported
    // `exists` would leave "new" here. Both files must be as they were.
    if (auto e = expect_text(join(folder, "take.wav"), "old"); !e.empty()) return e;
    if (auto e = expect_text(join(folder, "new.wav"), "new"); !e.empty()) return e;
    // A free name is taken, and the old name is gone.
    if (Status st = rename_at(dir, "new.wav", dir, "take (2).wav", false); !st)
        return "no-replace rename to a free name: " + status_text(st);
    // Catches a rename that gives the file its new name but leaves the old one in place.
    if (kind_of(join(folder, "new.wav")) != Kind::missing) return "the old name is still there";
    return expect_text(join(folder, "take (2).wav"), "new");
}

std::string replace_on_purpose_replaces(const std::string& folder)
{
    if (!write_text(join(folder, "a.tmp"), "fresh") || !write_text(join(folder, "a.wav"), "stale"))
        return "could not write the fixture";
    Handle dir;
    if (Status st = open_directory(folder, dir); !st) return "open_directory: " + status_text(st);
    // The last argument allows replacing. "a.wav" is taken, so with false this would be the
    // refusal tested in the case above.
    if (Status st = rename_at(dir, "a.tmp", dir, "a.wav", true); !st) return "replacing rename: " + status_text(st);
    if (kind_of(join(folder, "a.tmp")) != Kind::missing) return "the temporary name is still there";
    return expect_text(join(folder, "a.wav"), "fresh");
}

std::string rename_between_folders(const std::string& folder)
{
    // The error codes are not looked at here: a folder that could not be made shows when the write
    // into "from" or the opening of "to" fails.
    std::error_code ec;
    fs::create_directory(to_path(join(folder, "from")), ec);
    fs::create_directory(to_path(join(folder, "to")), ec);
    if (!write_text(join(folder, "from/x.wav"), "x")) return "could not write the fixture";
    Handle from, to;
    if (Status st = open_directory(join(folder, "from"), from); !st) return "open from: " + status_text(st);
    if (Status st = open_directory(join(folder, "to"), to); !st) return "open to: " + status_text(st);
    // The name is the same on both sides, so only the two folder handles tell source from target.
    // A call that used one handle for both would not bring the file into "to".
    if (Status st = rename_at(from, "x.wav", to, "x.wav", false); !st) return "rename: " + status_text(st);
    if (kind_of(join(folder, "from/x.wav")) != Kind::missing) return "the source name is still there";
    return expect_text(join(folder, "to/x.wav"), "x");
}

std::string exclusive_create_and_flush_then_read_back(const std::string& folder)
{
    Handle dir;
    if (Status st = open_directory(folder, dir); !st) return "open_directory: " + status_text(st);
    std::string data;
    // 70000 bytes take 17 full buffers of 4096 and a rest of 368 in the read loop below. The
    // alphabet does not divide 4096 evenly (4096 % 26 is 14), so a full block lost or repeated
    // midway shifts the letters and shows in the comparison.
    for (int i = 0; i < 70000; ++i) data += static_cast<char>('a' + i % 26);
    {
        // The scope ends the writing handle's life before the name is tried again and the file is
        // opened for reading.
        Handle out;
        if (Status st = create_new_at(dir, "f.bin", out); !st) return "create_new_at: " + status_text(st);
        if (Status st = write_all(out, data.data(), data.size()); !st) return "write_all: " + status_text(st);
        if (Status st = flush(out); !st) return "flush of the file: " + status_text(st);
    }
    // On POSIX, flushing a file does not by itself make its new folder entry durable; the folder
    // needs a flush of its own.
    if (Status st = flush(dir); !st) return "flush of the folder: " + status_text(st);
    Handle again;
    if (create_new_at(dir, "f.bin", again).code != Errc::exists) return "an exclusive create of a taken name was not refused";
    Handle in;
    if (Status st = open_read_at(dir, "f.bin", in); !st) return "open_read_at: " + status_text(st);
    // A file put into place by a rename is flushed through a handle opened for
    // reading (Windows flushes only through one that may write).
    if (Status st = flush(in); !st) return "flush through a read handle: " + status_text(st);
    FileInfo fi;
    if (Status st = info(in, fi); !st) return "info: " + status_text(st);
    if (fi.kind != Kind::file || fi.size != static_cast<std::int64_t>(data.size())) return "info: wrong kind or size";
    std::string back;
    char buf[4096];
    // A read may give fewer bytes than the buffer holds, so only `got` of them are appended.
    // Success with zero bytes means the end of the file.
    for (;;) {
        std::size_t got = 0;
        if (Status st = read(in, buf, sizeof buf, got); !st) return "read: " + status_text(st);
        if (got == 0) break;
        back.append(buf, got);
    }
    return back == data ? std::string() : "what was read back differs from what was written";
}

std::string identity_through_a_hard_link_and_not_for_a_copy(const std::string& folder)
{
    const std::string a = join(folder, "a.wav"), linked = join(folder, "linked.wav"), copy = join(folder, "copy.wav");
    if (!write_text(a, "recording")) return "could not write the fixture";
    std::error_code ec;
    // A hard link is a second name for the same file, while the copy below has equal bytes in a
    // file of its own. Together they show that identity follows the file and neither its name nor
    // its content.
    fs::create_hard_link(to_path(a), to_path(linked), ec);
    if (ec) return "could not make a hard link: " + ec.message();
    fs::copy_file(to_path(a), to_path(copy), ec);
    if (ec) return "could not copy: " + ec.message();
    const auto ia = file_identity(a), il = file_identity(linked), ic = file_identity(copy);
    if (!ia || !il || !ic) return "no identity for an existing file";
    if (!(*ia == *il)) return "a hard link has a different identity";
    if (*ia == *ic) return "a copy has the same identity";
    if (file_identity(join(folder, "missing.wav"))) return "a missing file has an identity";
    Handle dir;
    if (Status st = open_directory(folder, dir); !st) return "open_directory: " + status_text(st);
    const auto at = info_at(dir, "linked.wav");
    // The path-based and the folder-relative calls must agree, since identities from one are
    // compared with those from the other.
    if (!at || !(at->identity == *ia)) return "info_at gives another identity than file_identity";
    if (info_at(dir, "missing.wav")) return "info_at found a missing file";
    return {};
}

std::string links_are_not_followed(const std::string& folder)
{
    std::error_code ec;
    fs::create_directory(to_path(join(folder, "real")), ec);
    if (!write_text(join(folder, "real/take.wav"), "take")) return "could not write the fixture";
    if (!make_symlink(join(folder, "real/take.wav"), join(folder, "file-link.wav"), false) ||
        !make_symlink(join(folder, "real"), join(folder, "dir-link"), true))
        return {};  // links cannot be made here
    if (kind_of(join(folder, "file-link.wav")) != Kind::link) return "kind_of does not see a link";
    Handle h;
    // The last argument says whether to follow a link at the end of the path: false has to fail
    // with `is_link`, true has to reach the recording.
    if (open_read(join(folder, "file-link.wav"), h, false).code != Errc::is_link)
        return "open_read without following opened through a link";
    if (Status st = open_read(join(folder, "file-link.wav"), h, true); !st)
        return "open_read following a link: " + status_text(st);
    const auto through = file_identity(join(folder, "file-link.wav"), true);
    const auto itself = file_identity(join(folder, "file-link.wav"), false);
    const auto target = file_identity(join(folder, "real/take.wav"));
    // Following the link must give the target's identity, and not following must give a different
    // one, that of the link itself.
    if (!through || !itself || !target || !(*through == *target) || *itself == *target)
        return "file_identity does not tell a link from what it leads to";
    Handle dir, sub;
    if (Status st = open_directory(folder, dir); !st) return "open_directory: " + status_text(st);
    if (open_directory_at(dir, "dir-link", sub).code != Errc::is_link) return "open_directory_at went through a link";
    // Any refusal will do here and for the create below; the code is not compared, unlike for the
    // folder link above.
    if (open_read_at(dir, "file-link.wav", h).ok()) return "open_read_at went through a link";
    Handle out;
    if (create_new_at(dir, "file-link.wav", out).ok()) return "create_new_at wrote through a link";
    if (Status st = remove_at(dir, "file-link.wav"); !st) return "remove_at of a link: " + status_text(st);
    // Removing the link must take away just the link: the recording it led to still has its text,
    // which also shows that the refused create did not empty it.
    return expect_text(join(folder, "real/take.wav"), "take");
}

std::string names_that_are_not_one_component_are_refused(const std::string& folder)
{
    Handle dir;
    if (Status st = open_directory(folder, dir); !st) return "open_directory: " + status_text(st);
    // The explicit length 4 keeps the NUL inside the string: code that stopped at it would see
    // just "..". "tab\there" holds a tab character followed by "here", and \x7f is the DEL control
    // character.
    const std::string bad[] = {"", ".", "..", "a/b", std::string("..\0x", 4), "tab\there", "del\x7f"};
    for (const std::string& name : bad) {
        Handle out;
        if (create_new_at(dir, name, out).code != Errc::invalid_name)
            return "create_new_at accepted the name \"" + name + "\"";
        if (make_directory_at(dir, name).code != Errc::invalid_name)
            return "make_directory_at accepted the name \"" + name + "\"";
    }
    std::error_code ec;
    // A begin iterator equal to the end iterator means an empty folder. This rests on the folder
    // being empty when the case starts.
    if (fs::directory_iterator(to_path(folder), ec) != fs::directory_iterator()) return "something was created";
    return {};
}

std::string folders_are_made_and_opened(const std::string& folder)
{
    Handle dir, sub;
    if (Status st = open_directory(folder, dir); !st) return "open_directory: " + status_text(st);
    if (Status st = make_directory_at(dir, "DX"); !st) return "make_directory_at: " + status_text(st);
    if (make_directory_at(dir, "DX").code != Errc::exists) return "a second make_directory_at was not refused as exists";
    if (Status st = open_directory_at(dir, "DX", sub); !st) return "open_directory_at: " + status_text(st);
    if (!write_text(join(folder, "plain.wav"), "x")) return "could not write the fixture";
    // A name that exists but is a file and a name that does not exist must give different codes,
    // so callers can tell the two apart.
    if (open_directory_at(dir, "plain.wav", sub).code != Errc::not_directory)
        return "open_directory_at of a file is not refused as not_directory";
    if (open_directory_at(dir, "none", sub).code != Errc::not_found)
        return "open_directory_at of a missing name is not refused as not_found";
    // The two refused opens above were handed the same `sub`, so a failed flush counts only if the
    // handle is still open after them.
    if (Status st = flush(sub); !st && sub.is_open()) return "flush of a folder: " + status_text(st);
    return {};
}

std::string case_insensitivity_is_told_as_the_volume_has_it(const std::string& folder)
{
    // What the volume does, seen through the standard library.
    if (!write_text(join(folder, "Take1.wav"), "x")) return "could not write the fixture";
    std::error_code ec;
    // Only "Take1.wav" was written, so finding "TAKE1.WAV" means that the volume ignores case.
    const bool insensitive = fs::exists(to_path(join(folder, "TAKE1.WAV")), ec);
    // An empty optional means that the call could not find out, which is a failure here and not
    // the same as "sensitive".
    const std::optional<bool> told = names_case_insensitive(folder);
    if (!told) return "names_case_insensitive could not tell";
    if (*told != insensitive)
        return std::string("names_case_insensitive says ") + (*told ? "insensitive" : "sensitive") +
               ", the volume is " + (insensitive ? "insensitive" : "sensitive");
    // The probe leaves nothing behind.
    int entries = 0;
    // One entry is expected, the "Take1.wav" written above; any file the probe made and left would
    // raise the count.
    for (auto it = fs::directory_iterator(to_path(folder), ec); !ec && it != fs::directory_iterator(); ++it) ++entries;
    return entries == 1 ? std::string() : "the probe left a file behind";
}

std::string sources_are_regular_files_and_names_have_a_limit(const std::string& folder)
{
    Handle dir, h;
    if (Status st = open_directory(folder, dir); !st) return "open_directory: " + status_text(st);
    if (!write_text(join(folder, "take.wav"), "RIFF")) return "could not write the fixture";
    if (Status st = open_source(join(folder, "take.wav"), h); !st) return "open_source of a file: " + status_text(st);
    char buf[8] = {};
    std::size_t got = 0;
    // The buffer has room for 8 bytes and the file holds 4, so `got` must be the number read and
    // not the number asked for.
    if (Status st = read(h, buf, sizeof buf, got); !st || got != 4) return "reading the opened source";
    if (Status st = make_directory_at(dir, "DX"); !st) return "make_directory_at: " + status_text(st);
    if (open_source(join(folder, "DX"), h).code != Errc::not_regular) return "a folder is not refused as not_regular";
    // `h` still held "take.wav" when it was passed in, so the refusal must also leave no earlier
    // file open in it.
    if (h.is_open()) return "a refused source stays open";
    if (open_source(join(folder, "none.wav"), h).code != Errc::not_found) return "a missing source is not not_found";
    const std::size_t limit = max_name_length(dir);
    // The exact limit depends on the volume, 255 being common, so only a plausible range is
    // required. The names made below use the value actually told.
    if (limit < 200 || limit > 4096) return "max_name_length says " + std::to_string(limit);
    // The longest name the limit allows is taken; one more unit is not.
    const std::string longest(limit, 'n');
    // 'n' is one unit both in UTF-8 and in UTF-16, so the string is exactly `limit` units long
    // whichever of them the platform counts.
    if (Status st = create_new_at(dir, longest, h); !st) return "a name at the limit: " + status_text(st);
    h.close();
    if (create_new_at(dir, longest + "n", h)) return "a name beyond the limit was taken";
    const std::string e_acute = "\xc3\xa9";
    // The letter takes two bytes in UTF-8 but one UTF-16 unit: names are measured in UTF-16 units
    // on Windows and in bytes elsewhere.
    if (name_length(e_acute) != (WINDOWS_PATHS ? 1u : 2u)) return "name_length counts the wrong units";
    return {};
}

// A file deeper than MAX_PATH (260 units on Windows, where a long recording's name
// in a deep session folder passes it) is reached by its path, spelled with "/" or
// the native separator and with "." and ".." on the way.
std::string paths_in_every_spelling_and_beyond_max_path(const std::string& folder)
{
    // Made through std::filesystem: Wine's GetFinalPathNameByHandleW, on which the
    // folder-relative calls rest on Windows, stops at MAX_PATH (ERROR_MORE_DATA),
    // where Windows' does not.
    const std::string rel = std::string(100, 'd') + "/" + std::string(100, 'e') + "/" + std::string(100, 'f') + "/";
    // `rel` has 303 characters, three names of 100 and their slashes, so with "take.wav" the path
    // is over 311 long, past both MAX_PATH and the 300 checked below. The single names stay short
    // enough to be legal.
    std::error_code ec;
    fs::create_directories(to_path(join(folder, rel)), ec);
    // "x" has to exist for the dotted spelling: POSIX looks the folder up before it goes back
    // through "..".
    fs::create_directories(to_path(join(folder, "x")), ec);
    if (ec || !write_text(join(folder, rel + "take.wav"), "RIFF")) return "could not write the fixture";
    Handle made_h;
    // The identity read through this first spelling is the yardstick for the three spellings in
    // the loop.
    if (Status st = open_read(join(folder, rel + "take.wav"), made_h); !st) return "open_read: " + status_text(st);
    FileInfo made;
    if (Status st = info(made_h, made); !st) return "info: " + status_text(st);
    made_h.close();
    std::string native = join(folder, rel + "take.wav");
    for (char& c : native)
        if (c == '/') c = PATH_SEP;
    std::string slashed = native;
    for (char& c : slashed)
        if (c == '\\') c = '/';
    // Goes into "x", back out and through ".", and so ends at the same file. join does not tidy
    // the path, so the calls under test get it in this form.
    const std::string dotted = join(folder, "x/.././" + rel + "take.wav");
    for (const std::string& path : {native, slashed, dotted}) {
        if (path.size() < 300) return "the fixture's path is short: " + path;
        if (kind_of(path) != Kind::file) return "kind_of does not see a file at " + path;
        // An empty optional never equals one with a value, so a path for which no identity is
        // found fails here too.
        if (file_identity(path) != std::optional<FileIdentity>(made.identity)) return "another identity at " + path;
        Handle h;
        if (Status st = open_source(path, h); !st) return "open_source(" + path + "): " + status_text(st);
        char buf[8] = {};
        std::size_t got = 0;
        if (Status st = read(h, buf, sizeof buf, got); !st || got != 4) return "reading " + path;
        // Cuts off the last 9 characters, the separator and "take.wav". Counting instead of
        // searching for a separator works for "/" and "\" alike.
        const std::string parent = path.substr(0, path.size() - std::string("/take.wav").size());
        Handle d;
        if (Status st = open_directory(parent, d); !st) return "open_directory(" + parent + "): " + status_text(st);
    }
    return {};
}

} // namespace

// A case runs only if it is listed here: a new function needs its own row, with a name that tells
// it apart in the results.
const std::vector<SeamCase>& seam_cases()
{
    static const std::vector<SeamCase> cases = {
        {"NoReplaceRefusesAnExistingName", no_replace_refuses_an_existing_name},
        {"ReplaceOnPurposeReplaces", replace_on_purpose_replaces},
        {"RenameBetweenFolders", rename_between_folders},
        {"ExclusiveCreateAndFlushThenReadBack", exclusive_create_and_flush_then_read_back},
        {"IdentityThroughAHardLinkAndNotForACopy", identity_through_a_hard_link_and_not_for_a_copy},
        {"LinksAreNotFollowed", links_are_not_followed},
        {"NamesThatAreNotOneComponentAreRefused", names_that_are_not_one_component_are_refused},
        {"FoldersAreMadeAndOpened", folders_are_made_and_opened},
        {"CaseInsensitivityIsToldAsTheVolumeHasIt", case_insensitivity_is_told_as_the_volume_has_it},
        {"SourcesAreRegularFilesAndNamesHaveALimit", sources_are_regular_files_and_names_have_a_limit},
        {"PathsInEverySpellingAndBeyondMaxPath", paths_in_every_spelling_and_beyond_max_path},
    };
    // The table is built on the first call and lives until the program ends, so callers may keep
    // the reference and pointers into it.
    return cases;
}

} // namespace mql::platform_cases
