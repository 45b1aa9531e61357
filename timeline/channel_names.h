#pragma once
// How channels are named in the session's clip names and audio file names:
// the per-channel suffixes of file stems, the role tokens derived from them,
// and the labels of per-channel files.
//
// Constant tables and plain functions: safe on any thread.
#include <array>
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

// Suffixes that give a per-channel file its label in the loudness results,
// tried in this order.
inline constexpr std::array<std::string_view, 13> CHANNEL_LABEL_SUFFIXES = {
    ".L", ".R", ".C", ".Ls", ".Rs", ".LFE", ".Lfe", "_L", "_R", "_C", "_Ls", "_Rs", "_LFE"};

// Label of a per-channel file from its stem: the first label suffix it ends
// with, without its "." or "_", upper-cased ("Mix.Ls" gives "LS"); else the stem.
std::string channel_label_for_stem(std::string_view stem);

} // namespace mql
