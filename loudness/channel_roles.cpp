/*
 * Works out what each channel of a clip is, from file names and channel counts, and how it counts
 * towards loudness. A name's suffix is used in two forms: as written for the labels people read,
 * and as a role for the measurement. Without a suffix, both paths fall back on the same interleave
 * orders, chosen by channel count. channel_role then turns a role name into its classified flag
 * and weight.
 */
#include "loudness/channel_roles.h"

#include <algorithm>
#include <cctype>

namespace mql {

// No two names here differ only in case, so a lookup that ignores case has at most one match.
const OrderedMap<std::string, ChannelRole> CHANNEL_ROLES = {
    {"L", {true, 1.0}},     {"R", {true, 1.0}},     {"C", {true, 1.0}},
    {"Ls", {false, 1.41}},  {"Rs", {false, 1.41}},  {"Lss", {false, 1.41}},
    {"Rss", {false, 1.41}}, {"Lrs", {false, 1.41}}, {"Rrs", {false, 1.41}},
    {"Lts", {false, 1.41}}, {"Rts", {false, 1.41}}, {"LFE", {false, 0.0}},
    {"LFE1", {false, 0.0}}, {"LFE2", {false, 0.0}}, {"Ltf", {false, 0.0}},
    {"Rtf", {false, 0.0}},  {"Ltr", {false, 0.0}},  {"Rtr", {false, 0.0}},
    {"Ltm", {false, 0.0}},  {"Rtm", {false, 0.0}},  {"Tfl", {false, 0.0}},
    {"Tfr", {false, 0.0}},  {"Trl", {false, 0.0}},  {"Trr", {false, 0.0}},
};

// Position matters: channel index 3 is the zero-weight LFE in "5.1_smpte" but Ls in "5.1_film".
// "7.1_smpte" is used only when asked for by name.
const OrderedMap<std::string, std::vector<std::string>> INTERLEAVE_ORDERS = {
    {"stereo", {"L", "R"}},
    {"5.1_smpte", {"L", "R", "C", "LFE", "Ls", "Rs"}},
    {"5.1_film", {"L", "C", "R", "Ls", "Rs", "LFE"}},
    {"7.1_smpte", {"L", "R", "C", "LFE", "Lss", "Rss", "Ls", "Rs"}},
};

namespace {

bool same_without_case(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // std::tolower is undefined for negative values, which a plain char can hold for
               // non-ASCII bytes, hence the casts.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string numbered(std::size_t index) { return "Ch" + std::to_string(index + 1); }

} // namespace

ChannelRole channel_role(const std::string& role) {
    if (const auto* r = CHANNEL_ROLES.find(role)) return *r;
    for (const auto& [name, r] : CHANNEL_ROLES)
        if (same_without_case(name, role)) return r;
    return ChannelRole{true, 1.0};
}

std::optional<std::string> channel_suffix_of_file(const std::string& filename) {
    if (const auto s = channel_suffix_of_path(filename)) return std::string(s->written);
    return std::nullopt;
}

std::vector<std::string> clip_channel_labels(const std::vector<std::string>& paths, int first_file_channels) {
    std::vector<std::string> labels;
    if (paths.size() > 1) {
        // Numbers follow the place in the set, not the count of unnamed files: a third file
        // without a suffix is "Ch3" even if the first two have one.
        for (std::size_t i = 0; i < paths.size(); ++i) labels.push_back(channel_suffix_of_file(paths[i]).value_or(numbered(i)));
        return labels;
    }
    // A negative count becomes 0 and gives no labels; cast directly, it would turn into a huge
    // loop bound.
    const std::size_t channels = static_cast<std::size_t>(std::max(first_file_channels, 0));
    const std::optional<std::string> suffix = paths.empty() ? std::nullopt : channel_suffix_of_file(paths[0]);
    const std::vector<std::string>* order = nullptr;
    if (channels == 2) order = INTERLEAVE_ORDERS.find("stereo");
    else if (channels == 6) order = INTERLEAVE_ORDERS.find("5.1_smpte");
    for (std::size_t c = 0; c < channels; ++c) {
        // The suffix wins over the default order: a two-channel "Mix.Ls.wav" gives "Ls" and "Ch2",
        // not "L" and "R".
        if (c == 0 && suffix) labels.push_back(*suffix);
        else if (suffix) labels.push_back(numbered(c));
        else if (channels == 1) labels.push_back("Mono");
        else if (order) labels.push_back((*order)[c]);
        else labels.push_back(numbered(c));
    }
    return labels;
}

std::optional<std::string> _parse_channel_suffix(const std::string& filename) {
    if (const auto s = channel_suffix_of_path(filename)) return std::string(s->role);
    return std::nullopt;
}

std::optional<std::vector<std::string>> channel_roles_of_file(const std::string& filename, int channels,
                                                              const std::optional<std::string>& interleave_order) {
    // This returns a single role whatever `channels` or `interleave_order` say, so the result can
    // be shorter than the channel count.
    if (auto role = _parse_channel_suffix(filename)) return std::vector<std::string>{*role};
    if (channels == 1) return std::vector<std::string>{"L"};
    const std::vector<std::string>* order = nullptr;
    if (interleave_order) order = INTERLEAVE_ORDERS.find(*interleave_order);
    if (!order) {
        if (channels == 2) order = INTERLEAVE_ORDERS.find("stereo");
        else if (channels == 6) order = INTERLEAVE_ORDERS.find("5.1_smpte");
    }
    // An unknown order name has already fallen back to the default, but a known one of the wrong
    // length has not: "7.1_smpte" with 6 channels ends here empty.
    if (!order || static_cast<int>(order->size()) != channels) return std::nullopt;
    return *order;
}

std::string channel_role_of_channel_file(const std::string& filename) {
    return _parse_channel_suffix(filename).value_or("L");
}

} // namespace mql
