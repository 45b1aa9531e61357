/*
 * Reads the channel from the end of a stem or path by testing it against CHANNEL_SUFFIXES; the
 * path form cuts out the stem and passes it to the stem form.
 */
#include "timeline/channel_names.h"

#include <algorithm>

namespace mql {

// Unlike channel_suffix_of_stem, this also matches a stem that is nothing but a suffix: ".L" gives
// an empty string.
std::string _strip_channel_suffix(std::string_view stem)
{
    for (std::string_view suffix : CHANNEL_SUFFIXES)
        if (stem.ends_with(suffix)) return std::string(stem.substr(0, stem.size() - suffix.size()));
    return std::string(stem);
}

bool is_channel_role_token(std::string_view lower_token)
{
    return std::find(CHANNEL_ROLE_TOKENS.begin(), CHANNEL_ROLE_TOKENS.end(), lower_token) != CHANNEL_ROLE_TOKENS.end();
}

std::optional<ChannelSuffix> channel_suffix_of_stem(std::string_view stem)
{
    for (std::string_view suffix : CHANNEL_SUFFIXES) {
        // A suffix must follow some part of a name: ".L" alone is no channel file.
        if (stem.size() <= suffix.size() || !stem.ends_with(suffix)) continue;
        const std::string_view written = suffix.substr(1);
        const std::string_view role = written == "Lfe" ? std::string_view("LFE") : written;
        // Both views point at static text, not into `stem`, so the result may outlive the
        // argument.
        return ChannelSuffix{written, role};
    }
    return std::nullopt;
}

std::optional<ChannelSuffix> channel_suffix_of_path(std::string_view path)
{
    const auto slash = path.find_last_of("/\\");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.rfind('.');
    // A leading dot starts no extension.
    if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
    return channel_suffix_of_stem(name);
}

} // namespace mql
