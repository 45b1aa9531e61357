/*
 * Converts presets between records, JSON and files. Both readers send the bytes through
 * parse_preset_document, which checks the cost before it parses, and keep each preset as JSON
 * reduced to the known keys. They differ in strictness: read_preset_file accepts presets whose
 * contents are malformed, while read_preset_import runs parse_preset_record on each and drops the
 * whole import at the first bad one. To change the stored presets, call start_preset_change first,
 * edit the map it returns, then pass it to save_preset_file; the first step moves an unreadable
 * file out of the way of the write.
 */
#include "naming/presets.h"

#include "base/app_paths.h"
#include "base/atomic_file.h"
#include "naming/custom_fields.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

namespace mql {

namespace {

// The words are made to fit after "is" or "holds" in the messages below, as in "\"active\" is a
// number, not a list of element ids".
const char* type_name(const preset_json& j)
{
    if (j.is_string()) return "text";
    if (j.is_boolean()) return "true or false";
    if (j.is_number()) return "a number";
    if (j.is_array()) return "a list";
    if (j.is_object()) return "an object";
    return "null";
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// Why the JSON text would be too costly to build, found on the bytes (strings
// skipped) before anything is built: nesting deeper than MAX_PRESET_NESTING
// would exhaust the stack when the tree is copied or written, and an object
// with more than MAX_PRESET_MEMBERS entries takes time that grows with the
// square of its size (each key is looked up among the earlier ones).
std::optional<std::string> too_costly(const QByteArray& bytes)
{
    struct Open {
        bool object;
        int members;
    };
    std::vector<Open> open;
    bool in_string = false;
    bool escaped = false;
    for (const char c : bytes) {
        if (in_string) {
            // A backslash shields exactly one following character, so \" does not end the string,
            // while in \\" the second backslash is used up and the quote does.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') in_string = false;
            continue;
        }
        switch (c) {
        case '"':
            in_string = true;
            // The first string in an object is its first key and sets the count to 1; each comma
            // then adds one. {"a":1,"b":2} counts 2 and {} stays at 0. Later strings, keys or
            // values, leave the count alone.
            if (!open.empty() && open.back().object && open.back().members == 0) open.back().members = 1;
            break;
        case '{':
        case '[':
            // Tested before the push, so exactly MAX_PRESET_NESTING open levels are accepted and
            // one more is refused.
            if (static_cast<int>(open.size()) >= MAX_PRESET_NESTING)
                return "the file nests its contents more than " + std::to_string(MAX_PRESET_NESTING) + " levels deep";
            open.push_back({c == '{', 0});
            break;
        case '}':
        case ']':
            // Brackets are not matched by kind and surplus closing ones are ignored, since the
            // parser rejects such text afterwards.
            if (!open.empty()) open.pop_back();
            break;
        case ',':
            // Only commas directly inside an object count; those of a nested list see the list on
            // top of the stack. An object with exactly MAX_PRESET_MEMBERS entries still passes.
            if (!open.empty() && open.back().object && ++open.back().members > MAX_PRESET_MEMBERS)
                return "the file holds an object of more than " + std::to_string(MAX_PRESET_MEMBERS) + " entries";
            break;
        default: break;
        }
    }
    return std::nullopt;
}

// A preset document: parsed when it nests no deeper than allowed, else an error text.
std::optional<preset_json> parse_preset_document(const QByteArray& bytes, std::string& error)
{
    // Has to run before the parse, because building the tree is itself the cost being guarded
    // against.
    if (std::optional<std::string> why = too_costly(bytes)) {
        error = std::move(*why);
        return std::nullopt;
    }
    try {
        // Any JSON value is accepted here, even a lone number, so callers must check for an object
        // themselves. Malformed or empty text throws and ends up as the error text.
        return preset_json::parse(bytes.constData(), bytes.constData() + bytes.size());
    } catch (const preset_json::exception& e) {
        std::string text = e.what();
        // "[json.exception.parse_error.101] parse error at line 3, ...": keep the part a user reads.
        if (const auto close = text.find("] "); text.starts_with("[json.exception") && close != std::string::npos)
            text.erase(0, close + 2);
        error = text;
        return std::nullopt;
    }
}

preset_json known_keys(const preset_json& entry, std::initializer_list<const char*> keys)
{
    // A value of the wrong type passes through unchanged, so a later parse_preset_record can still
    // name the problem instead of seeing an empty object.
    if (!entry.is_object()) return entry;
    preset_json out = preset_json::object();
    for (const auto& item : entry.items()) {
        // (a named key, not a structured binding: lambdas capture those only from clang 16 on)
        const std::string& key = item.key();
        if (std::find_if(keys.begin(), keys.end(), [&](const char* k) { return key == k; }) != keys.end())
            out[key] = item.value();
    }
    return out;
}

// Reads records field by field; the first problem stops it.
class RecordReader {
public:
    explicit RecordReader(std::string* problem) : problem_(problem) {}

    // Returns false in every case, so a check can report and leave in one statement; the text is
    // dropped when the caller gave no place for it.
    bool fail(std::string text)
    {
        if (problem_) *problem_ = std::move(text);
        return false;
    }

    bool id_list(const preset_json& record, const char* key, std::vector<std::string>& out)
    {
        const auto it = record.find(key);
        // A missing list is no problem and leaves `out` as it was, but an explicit null is,
        // because it is not an array.
        if (it == record.end()) return true;
        if (!it->is_array())
            return fail(quoted(key) + " is " + type_name(*it) + ", not a list of element ids");
        for (const preset_json& item : *it) {
            if (!item.is_string())
                return fail(quoted(key) + " holds " + type_name(item) + " where an element id belongs");
            // Ids read before a bad item stay in `out`, so the caller must discard the record on
            // failure.
            out.push_back(item.get<std::string>());
        }
        return true;
    }

    // A text key of a field entry; `fallback` when missing, nullptr: required.
    bool text(const preset_json& entry, const char* key, const std::string& what, const char* fallback,
              std::string& out)
    {
        const auto it = entry.find(key);
        if (it == entry.end()) {
            if (!fallback) return fail(what + " has no " + quoted(key));
            out = fallback;
            return true;
        }
        if (!it->is_string()) return fail(quoted(key) + " of " + what + " is " + type_name(*it) + ", not text");
        out = it->get<std::string>();
        return true;
    }

    // A missing key yields the reader's own empty object, so the caller's loop simply runs zero
    // times; nullptr means the value had the wrong type and has been reported. The pointer refers
    // into the record or this reader and must not outlive either.
    const preset_json* field_object(const preset_json& record, const char* key, const char* content)
    {
        const auto it = record.find(key);
        if (it == record.end()) return &empty_;
        if (!it->is_object()) {
            fail(quoted(key) + " is " + type_name(*it) + ", not an object of " + content);
            return nullptr;
        }
        return &*it;
    }

private:
    std::string* problem_;
    const preset_json empty_ = preset_json::object();
};

} // namespace

QString preset_file_path() { return app_data_path(QString::fromLatin1(PRESET_FILE_NAME)); }

// Writes every key, even those holding default values, under the names that parse_preset_record
// reads, so the two must be changed together, along with the key lists in known_preset_keys.
preset_json preset_record_to_json(const PresetRecord& record)
{
    preset_json j = preset_json::object();
    j["active"] = record.active;
    j["inactive"] = record.inactive;
    preset_json custom = preset_json::object();
    for (const auto& [id, e] : record.custom) {
        preset_json entry = preset_json::object();
        entry["name"] = e.name;
        entry["color"] = e.color;
        entry["value"] = e.value;
        custom[id] = std::move(entry);
    }
    j["custom"] = std::move(custom);
    preset_json iterators = preset_json::object();
    for (const auto& [id, e] : record.iterators) {
        preset_json entry = preset_json::object();
        entry["name"] = e.name;
        entry["color"] = e.color;
        entry["prefix"] = e.settings.prefix;
        entry["format"] = e.settings.format;
        entry["start"] = e.settings.start;
        entry["per_track"] = e.settings.per_track;
        iterators[id] = std::move(entry);
    }
    j["iterators"] = std::move(iterators);
    return j;
}

// Returns a complete record or nothing. `problem` may be null and is written only on failure. Keys
// it does not know are ignored.
std::optional<PresetRecord> parse_preset_record(const preset_json& j, std::string* problem)
{
    RecordReader r(problem);
    if (!j.is_object()) {
        r.fail(std::string("the preset is ") + type_name(j) + ", not an object of settings");
        return std::nullopt;
    }
    PresetRecord record;
    // The || chain stops at the first failure, so the message of an earlier problem is not
    // overwritten by a later one.
    if (!r.id_list(j, "active", record.active) || !r.id_list(j, "inactive", record.inactive)) return std::nullopt;

    const preset_json* custom = r.field_object(j, "custom", "custom fields");
    if (!custom) return std::nullopt;
    for (const auto& [id, entry] : custom->items()) {
        // The digits are required, so "custom_" or "custom_a" rejects the whole record, as does an
        // iterator id placed under "custom".
        if (!is_field_id_of_kind(FieldKind::Custom, id)) {
            r.fail(quoted(id) + " is not a custom field id (custom_ followed by a number)");
            return std::nullopt;
        }
        const std::string what = "custom field " + quoted(id);
        if (!entry.is_object()) {
            r.fail(what + " is " + type_name(entry) + ", not an object");
            return std::nullopt;
        }
        CustomFieldEntry e;
        // Name and colour are required, while a missing value becomes empty text. The colour is
        // only checked to be text; "red" is accepted here, and element_rgba falls back when it
        // cannot read such a colour.
        if (!r.text(entry, "name", what, nullptr, e.name) || !r.text(entry, "color", what, nullptr, e.color)
            || !r.text(entry, "value", what, "", e.value))
            return std::nullopt;
        record.custom.insert_or_assign(id, std::move(e));
    }

    const preset_json* iterators = r.field_object(j, "iterators", "iterators");
    if (!iterators) return std::nullopt;
    for (const auto& [id, entry] : iterators->items()) {
        if (!is_field_id_of_kind(FieldKind::Iterator, id)) {
            r.fail(quoted(id) + " is not an iterator id (iter_ followed by a number)");
            return std::nullopt;
        }
        const std::string what = "iterator " + quoted(id);
        if (!entry.is_object()) {
            r.fail(what + " is " + type_name(entry) + ", not an object");
            return std::nullopt;
        }
        IteratorFieldEntry e;
        // Format and start are likewise accepted as any text, with "1" for each when missing; they
        // are not compared with the formats on offer or read as numbers here.
        if (!r.text(entry, "name", what, nullptr, e.name) || !r.text(entry, "color", what, nullptr, e.color)
            || !r.text(entry, "prefix", what, "", e.settings.prefix)
            || !r.text(entry, "format", what, "1", e.settings.format)
            || !r.text(entry, "start", what, "1", e.settings.start))
            return std::nullopt;
        // Handled apart because it is no text key; when missing, the value that `e` was created
        // with stays.
        if (const auto it = entry.find("per_track"); it != entry.end()) {
            if (!it->is_boolean()) {
                r.fail("\"per_track\" of " + what + " is " + type_name(*it) + ", not true or false");
                return std::nullopt;
            }
            e.settings.per_track = it->get<bool>();
        }
        record.iterators.insert_or_assign(id, std::move(e));
    }
    return record;
}

std::string presets_to_text(const PresetMap& presets)
{
    preset_json doc = preset_json::object();
    for (const auto& [name, record] : presets) doc[name] = record;
    return doc.dump(2, ' ', /*ensure_ascii=*/true, preset_json::error_handler_t::replace);
}

// Prunes two levels: first the record's own keys, then the keys of each field entry. Nothing is
// validated, and parts of the wrong type are kept as they are.
preset_json known_preset_keys(const preset_json& record)
{
    static const std::initializer_list<const char*> custom_keys = {"name", "color", "value"};
    static const std::initializer_list<const char*> iterator_keys = {"name",   "color", "prefix",
                                                                     "format", "start", "per_track"};
    preset_json out = known_keys(record, {"active", "inactive", "custom", "iterators"});
    if (!out.is_object()) return out;
    for (const auto& [key, fields] : {std::pair{"custom", custom_keys}, std::pair{"iterators", iterator_keys}}) {
        const auto it = out.find(key);
        // A wrongly typed "custom" or "iterators" is skipped, because it has no entries to prune.
        if (it == out.end() || !it->is_object()) continue;
        for (auto& [id, entry] : it->items()) entry = known_keys(entry, fields);
    }
    return out;
}

PresetFileRead read_preset_file(const QString& path)
{
    PresetFileRead out;
    QFile file(path);
    // A missing file is the normal empty state, with `unreadable` left false, so
    // start_preset_change does not try to set anything aside.
    if (!file.exists()) return out;
    const auto unreadable = [&out](std::string problem) {
        out.unreadable = true;
        out.problem = std::move(problem);
        out.presets.clear();
        return out;
    };
    if (!file.open(QIODevice::ReadOnly)) return unreadable(file.errorString().toStdString());
    const QByteArray bytes = file.readAll();
    // readAll has no failure value of its own, so this check is what tells a broken read from a
    // short or empty file.
    if (file.error() != QFileDevice::NoError) return unreadable(file.errorString().toStdString());
    file.close();
    std::string error;
    const std::optional<preset_json> doc = parse_preset_document(bytes, error);
    if (!doc) return unreadable(error);
    if (!doc->is_object()) return unreadable(std::string("the file holds ") + type_name(*doc) + ", not an object of presets");
    // Records are pruned but not checked, so one malformed preset does not make the other presets
    // in the file unavailable.
    for (const auto& [name, record] : doc->items()) out.presets.insert_or_assign(name, known_preset_keys(record));
    return out;
}

// An unreadable file looks like a missing one here, an empty map; callers that will write back
// need start_preset_change, which tells the two apart.
PresetMap load_preset_file(const QString& path) { return read_preset_file(path).presets; }

PresetChangeStart start_preset_change(const QString& path)
{
    PresetChangeStart start;
    PresetFileRead read = read_preset_file(path);
    if (!read.unreadable) {
        start.presets = std::move(read.presets);
        return start;
    }
    start.problem = read.problem;
    // A UTC time without colons keeps the name valid on Windows as well.
    const QString stem = path + QStringLiteral(".unreadable-")
                         + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString aside = stem;
    // When files were already set aside within the same second, "-2", "-3" and so on are tried
    // until a name is free.
    for (int n = 2; QFileInfo::exists(aside); ++n) aside = stem + QLatin1Char('-') + QString::number(n);
    // On failure the map is empty while the old file is still in place, so a caller must stop when
    // `error` is set: saving now would replace that file.
    if (!QFile::rename(path, aside)) {
        start.error = "could not set the unreadable presets file " + path.toStdString() + " aside as "
                      + aside.toStdString() + "; it is left as it is";
        return start;
    }
    start.set_aside = aside;
    return start;
}

std::optional<std::string> save_preset_file(const QString& path, const PresetMap& presets)
{
    // The result is the error text, so an empty optional means the write succeeded.
    if (!write_file_atomically(path, QByteArray::fromStdString(presets_to_text(presets))))
        return "could not write the presets to " + path.toStdString();
    return std::nullopt;
}

PresetImport read_preset_import(const QString& path, std::int64_t max_bytes)
{
    PresetImport out;
    QFile file(path);
    // Unlike read_preset_file, a missing file is an error here, since opening it fails.
    if (!file.open(QIODevice::ReadOnly)) {
        out.error = file.errorString().toStdString();
        return out;
    }
    // Refuses a large file before any of it is loaded into memory; the limit is reported in whole
    // units, so 5242880 bytes reads as 5 MB.
    if (file.size() > max_bytes) {
        out.error = "the file is larger than " + std::to_string(max_bytes / (1024 * 1024)) + " MB";
        return out;
    }
    // Read one byte more than allowed: a file that grows meanwhile is refused too.
    const QByteArray bytes = file.read(max_bytes + 1);
    if (file.error() != QFileDevice::NoError) {
        out.error = file.errorString().toStdString();
        return out;
    }
    file.close();
    if (bytes.size() > max_bytes) {
        out.error = "the file is larger than " + std::to_string(max_bytes / (1024 * 1024)) + " MB";
        return out;
    }
    // The decoder is used only for its error state. Its call operator returns a lazy result, so
    // the conversion to QString below is what runs the decoding; without it hasError would have
    // nothing to report.
    QStringDecoder utf8(QStringDecoder::Utf8);
    (void)QString(utf8(bytes));
    if (utf8.hasError()) {
        out.error = "the file is not UTF-8 text";
        return out;
    }
    const std::optional<preset_json> parsed = parse_preset_document(bytes, out.error);
    if (!parsed) return out;
    const preset_json& doc = *parsed;
    if (!doc.is_object()) {
        out.error = std::string("the file holds ") + type_name(doc) + ", not an object of presets";
        return out;
    }
    for (const auto& [name, record] : doc.items()) {
        std::string problem;
        // The parsed record is thrown away, as the call serves purely as a check; what is stored
        // is the pruned JSON.
        if (!parse_preset_record(record, &problem)) {
            out.bad_preset = name;
            out.error = problem;
            // Presets accepted earlier in the loop are dropped too, so the caller gets either all
            // of them or none, with bad_preset naming the culprit.
            out.presets.clear();
            return out;
        }
        out.presets.insert_or_assign(name, known_preset_keys(record));
    }
    return out;
}

} // namespace mql
