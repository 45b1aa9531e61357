#pragma once
// Naming presets without their widgets: the preset record, the preset file
// "presets.json" in the application data folder, export files and the checks
// a record passes before it is loaded.
//
// The preset file is one JSON object mapping each preset name to its record, in
// the order the names were first stored. It is written with 2-space indentation
// and every non-ASCII character as a \u escape, so the file is plain ASCII, and
// replaced whole (atomically) by every write. Records are kept as the file holds
// them: a record that cannot be loaded is refused when loaded, and survives the
// writes made for other presets untouched.
#include "base/ordered_map.h"
#include "naming/composer.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mql {

using preset_json = nlohmann::ordered_json;

struct CustomFieldEntry {
    std::string name;   // label in the element registry
    std::string color;  // "#rrggbb" when well formed (a malformed one is replaced when loaded)
    std::string value;  // text of the value field
    bool operator==(const CustomFieldEntry&) const = default;
};

struct IteratorFieldEntry {
    std::string name;
    std::string color;
    IteratorSettings settings;  // prefix, format, start text, per track
    bool operator==(const IteratorFieldEntry&) const = default;
};

// A naming layout: the chips of both bars and the custom and iterator fields.
struct PresetRecord {
    std::vector<std::string> active;    // active bar, in order
    std::vector<std::string> inactive;  // inactive bar, in order
    OrderedMap<std::string, CustomFieldEntry> custom;       // "custom_{n}" -> entry, creation order
    OrderedMap<std::string, IteratorFieldEntry> iterators;  // "iter_{n}" -> entry, creation order
    bool operator==(const PresetRecord&) const = default;
};

// Preset name -> record, as stored.
using PresetMap = OrderedMap<std::string, preset_json>;

inline constexpr const char* PRESET_FILE_NAME = "presets.json";
inline constexpr const char* PRESET_EXTENSION = ".mqlpreset";
// Import files above this size are refused before they are parsed.
inline constexpr std::int64_t MAX_PRESET_IMPORT_BYTES = 4 * 1024 * 1024;
// Preset documents nest four levels deep (presets, record, fields, entry); a
// document nested deeper than this, or with an object of more entries than
// this, is refused before it is built.
inline constexpr int MAX_PRESET_NESTING = 16;
inline constexpr int MAX_PRESET_MEMBERS = 1000;

// The preset file in the application data folder.
QString preset_file_path();

// The record as JSON, keys in their fixed order.
preset_json preset_record_to_json(const PresetRecord& record);
// Checks a stored record fully: an object whose "active" and "inactive" are lists
// of text, whose "custom" and "iterators" are objects keyed by ids of their kind,
// every entry an object with "name" and "color" as text and its other keys of
// their types. Missing lists and objects count as empty, a missing "value",
// "prefix", "format", "start" or "per_track" takes its default. nullopt with
// `problem` telling what is wrong when the record cannot be used.
std::optional<PresetRecord> parse_preset_record(const preset_json& record, std::string* problem = nullptr);

// The record with only the keys a record defines, at its top level and in
// each field entry; the values are kept as they are.
preset_json known_preset_keys(const preset_json& record);

// The preset file's text: 2-space indentation, ASCII with \u escapes, no final line break.
std::string presets_to_text(const PresetMap& presets);

struct PresetFileRead {
    PresetMap presets;     // unknown keys dropped
    bool unreadable = false; // the file exists but cannot be read or parsed
    std::string problem;   // why, when unreadable
};
// Reads the preset file. A missing file gives an empty map; so does an
// unreadable one, marked as such.
PresetFileRead read_preset_file(const QString& path);
// The map of read_preset_file: empty when the file is missing or unreadable.
PresetMap load_preset_file(const QString& path);

// The presets a change (save, delete, import) starts from. A preset file that
// exists but cannot be read is never written over: it is renamed first to
// "presets.json.unreadable-{UTC time}" beside it (`set_aside`), and the change
// starts from no presets. `error` when it cannot be set aside: the change must
// not be written then.
struct PresetChangeStart {
    PresetMap presets;
    std::optional<QString> set_aside;  // the new name of an unreadable file
    std::string problem;               // why it could not be read
    std::optional<std::string> error;
};
PresetChangeStart start_preset_change(const QString& path);
// Replaces the file atomically (folder created when missing); the error text on failure.
std::optional<std::string> save_preset_file(const QString& path, const PresetMap& presets);

struct PresetImport {
    PresetMap presets;        // the file's presets, in file order
    std::string error;        // empty when the file can be imported
    std::string bad_preset;   // set when a record cannot be used: its name (error: what is wrong with it)
    bool ok() const { return error.empty(); }
};
// Reads an import file (an export file, or a whole preset file): at most
// `max_bytes`, UTF-8, nested at most MAX_PRESET_NESTING deep with at most
// MAX_PRESET_MEMBERS entries in any object, a JSON object of
// presets whose every record passes parse_preset_record. Unknown keys are
// dropped from the records.
PresetImport read_preset_import(const QString& path, std::int64_t max_bytes = MAX_PRESET_IMPORT_BYTES);

} // namespace mql
