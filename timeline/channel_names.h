#pragma once
// How channels are named in the session's clip names and audio file names:
// the per-channel suffixes of file stems, the channel role each one names, and
// the role tokens derived from them. Every part of the program that reads a
// channel from a file name (loudness channel map, channel labels, dialogue
// gate, clip-name matching) reads it here.
//
// Constant tables and plain functions: safe on any thread.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace mql {

// Per-channel file-stem suffixes, case-sensitive (_CHANNEL_SUFFIXES). No entry
// is a suffix of another, so the order of testing does not matter.
inline constexpr std::array<std::string_view, 20> CHANNEL_SUFFIXES = {
    ".L", ".R", ".C", ".Ls", ".Rs", ".LFE", ".Lfe", ".Lss", ".Rss", ".Lrs", ".Rrs",
    ".Ltm", ".Rtm", "_L", "_R", "_C", "_Ls", "_Rs", "_LFE", "_Lfe"};
// The suffixes without leading dots and underscores, lower-cased, each once
// (_CHANNEL_ROLE_TOKENS).
inline constexpr std::array<std::string_view, 12> CHANNEL_ROLE_TOKENS = {
    "l", "r", "c", "ls", "rs", "lfe", "lss", "rss", "lrs", "rrs", "ltm", "rtm"};

// `stem` without one trailing entry of CHANNEL_SUFFIXES; unchanged when none matches.
std::string _strip_channel_suffix(std::string_view stem);
bool is_channel_role_token(std::string_view lower_token);

// The channel a stem's suffix names.
struct ChannelSuffix {
    std::string_view written; // the suffix without its "." or "_", as written: "Ls", "Lfe"
    std::string_view role;    // the role: "L", "R", "C", "Ls", "Rs", "LFE", "Lss", "Rss", "Lrs", "Rrs", "Ltm", "Rtm"
};

// The entry of CHANNEL_SUFFIXES that `stem` ends with, and its role ("Mix.Lfe"
// and "Mix_LFE" name the role "LFE"); nullopt when the stem ends with none.
std::optional<ChannelSuffix> channel_suffix_of_stem(std::string_view stem);

// The same for a file name or path: its stem is the file name without the
// folder and without its extension ("/m/Mix_Ls.wav" gives "Ls").
std::optional<ChannelSuffix> channel_suffix_of_path(std::string_view path);

} // namespace mql
