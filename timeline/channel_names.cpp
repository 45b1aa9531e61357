/*
 * Matches stems against the suffix tables with case intact. At most one trailing suffix is taken
 * off, so "A.L.R" becomes "A.L", and a stem without a match comes back whole.
 */
#include "timeline/channel_names.h"

#include <algorithm>

namespace mql {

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

std::string channel_label_for_stem(std::string_view stem)
{
    for (std::string_view suffix : CHANNEL_LABEL_SUFFIXES) {
        if (!stem.ends_with(suffix)) continue;
        // Each label suffix starts with a single "." or "_", so dropping one character leaves the
        // bare role.
        std::string label(suffix.substr(1));
        for (char& c : label)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return label;
    }
    return std::string(stem);
}

} // namespace mql
