#pragma once
// Channel roles of the dialogue-gated loudness: which channels the speech
// classifier hears and how much each counts, the channel orders of interleaved
// files, and the role of a channel taken from a file's name.
#include "base/ordered_map.h"
#include "timeline/channel_names.h"

#include <optional>
#include <string>
#include <vector>

namespace mql {

struct ChannelRole {
    bool classified = true;
    double weight = 1.0; // 0 leaves the channel out of classification and loudness
};
// Role name to role (_CHANNEL_ROLES).
extern const OrderedMap<std::string, ChannelRole> CHANNEL_ROLES;
// Roles of the channels of an interleaved file by position (_INTERLEAVE_ORDERS).
extern const OrderedMap<std::string, std::vector<std::string>> INTERLEAVE_ORDERS;

// Role of a channel, found in the table without regard to case ("Lfe" is
// LFE); a role outside the table is classified with weight 1.0.
ChannelRole channel_role(const std::string& role);

// Role from a file name: the role its channel suffix names (see
// timeline/channel_names.h: "Mix.Ls.wav" and "Mix_Ls.wav" give "Ls",
// "Mix.Lfe.wav" gives "LFE"); nullopt when the name carries none.
std::optional<std::string> _parse_channel_suffix(const std::string& filename);

// Roles of the channels of one file with `channels` channels, role i for
// channel i: one role for the first channel when the name carries one, "L" for
// a mono file, else the order named by `interleave_order` when it is known, or
// the default order for the channel count ("stereo" for 2, "5.1_smpte" for 6).
// Empty when no order fits the channel count.
std::optional<std::vector<std::string>> channel_roles_of_file(
    const std::string& filename, int channels, const std::optional<std::string>& interleave_order = std::nullopt);

// Role of one file of a per-channel set: the role in its name, or "L".
std::string channel_role_of_channel_file(const std::string& filename);

// The channel suffix of a file's name as written, without its "." or "_"
// ("Mix_Ls.wav" gives "Ls", "Mix.Lfe.wav" gives "Lfe"); nullopt when the name
// carries none.
std::optional<std::string> channel_suffix_of_file(const std::string& filename);

// The label of every channel of a clip, one per channel of a single file or
// one per file of a per-channel set (in the order of `paths`). Every report
// shows these (PDF, CSV, table) and the dialogue-gated loudness names its
// channels by them, so a channel reads the same everywhere:
// - a per-channel file: its suffix as written ("Ls", "LFE"), else "Ch{n}"
//   with n its place in the set counting from 1;
// - a single file whose name carries a suffix: that suffix for its first
//   channel (the one the name describes), "Ch{n}" for the others;
// - a mono file: "Mono";
// - a stereo or six-channel file: its default interleave order (L R, or
//   L R C LFE Ls Rs); any other file: "Ch1" to "Ch{channels}".
std::vector<std::string> clip_channel_labels(const std::vector<std::string>& paths, int first_file_channels);

} // namespace mql
