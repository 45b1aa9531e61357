#pragma once
// The session-info text report with track EDLs, laid out the way Pro Tools
// writes it (times in samples, crossfades shown).
#include "session_model.h"

#include <string>

namespace mql::sim {

struct SessionInfoOptions {
    bool selected_tracks_only = true;
};

// UTF-8 text of the report.
std::string session_info_text(const Session& session, const SessionInfoOptions& options);

// The same text for the legacy "TextEdit" encoding: Latin-1, '?' for
// characters it cannot hold.
std::string to_latin1(const std::string& utf8);

} // namespace mql::sim
