#pragma once
// What the sort dialog remembers per Pro Tools session, for the next opening:
// the folder levels, the template folder and the destination root. Kept in
// "sort_settings.json" of the application data folder, the most recently used
// sessions first (at most SORT_MEMORY_SESSIONS), replaced atomically.
//
// And which of the scanned files are not on disk, so that the plan can mark
// them before the transfer.
#include "timeline/session_media.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace mql {

inline constexpr int SORT_MEMORY_SESSIONS = 50;

struct SortMemory {
    std::vector<std::string> levels;  // element ids
    QString template_root;            // empty: chip mode
    QString dest_root;
    bool operator==(const SortMemory&) const = default;
};

QString sort_memory_path();
// Nothing for an empty session name, an unknown one, or an unreadable file.
std::optional<SortMemory> recall_sort_settings(const QString& session_name);
// False when the file could not be written (or the name is empty).
bool remember_sort_settings(const QString& session_name, const SortMemory& memory);

// The source paths of `resolved` that do not exist as files, each once, in order.
std::vector<std::string> missing_on_disk(const ResolvedMap& resolved);

} // namespace mql
