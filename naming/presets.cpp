#include "naming/presets.h"

#include "base/app_paths.h"
#include "base/atomic_file.h"
#include "naming/custom_fields.h"

#include <QFile>
#include <QStringDecoder>

namespace mql {

namespace {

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

// Reads records field by field; the first problem stops it.
class RecordReader {
public:
    explicit RecordReader(std::string* problem) : problem_(problem) {}

    bool fail(std::string text)
    {
        if (problem_) *problem_ = std::move(text);
        return false;
    }

    bool id_list(const preset_json& record, const char* key, std::vector<std::string>& out)
    {
        const auto it = record.find(key);
        if (it == record.end()) return true;
        if (!it->is_array())
            return fail(quoted(key) + " is " + type_name(*it) + ", not a list of element ids");
        for (const preset_json& item : *it) {
            if (!item.is_string())
                return fail(quoted(key) + " holds " + type_name(item) + " where an element id belongs");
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

std::optional<PresetRecord> parse_preset_record(const preset_json& j, std::string* problem)
{
    RecordReader r(problem);
    if (!j.is_object()) {
        r.fail(std::string("the preset is ") + type_name(j) + ", not an object of settings");
        return std::nullopt;
    }
    PresetRecord record;
    if (!r.id_list(j, "active", record.active) || !r.id_list(j, "inactive", record.inactive)) return std::nullopt;

    const preset_json* custom = r.field_object(j, "custom", "custom fields");
    if (!custom) return std::nullopt;
    for (const auto& [id, entry] : custom->items()) {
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
        if (!r.text(entry, "name", what, nullptr, e.name) || !r.text(entry, "color", what, nullptr, e.color)
            || !r.text(entry, "prefix", what, "", e.settings.prefix)
            || !r.text(entry, "format", what, "1", e.settings.format)
            || !r.text(entry, "start", what, "1", e.settings.start))
            return std::nullopt;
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

PresetMap load_preset_file(const QString& path)
{
    PresetMap presets;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return presets;
    const QByteArray bytes = file.readAll();
    file.close();
    const preset_json doc = preset_json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr,
                                               /*allow_exceptions=*/false);
    if (doc.is_discarded() || !doc.is_object()) return presets;
    for (const auto& [name, record] : doc.items()) presets.insert_or_assign(name, record);
    return presets;
}

std::optional<std::string> save_preset_file(const QString& path, const PresetMap& presets)
{
    if (!write_file_atomically(path, QByteArray::fromStdString(presets_to_text(presets))))
        return "could not write the presets to " + path.toStdString();
    return std::nullopt;
}

PresetImport read_preset_import(const QString& path, std::int64_t max_bytes)
{
    PresetImport out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        out.error = file.errorString().toStdString();
        return out;
    }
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
    QStringDecoder utf8(QStringDecoder::Utf8);
    (void)QString(utf8(bytes));
    if (utf8.hasError()) {
        out.error = "the file is not UTF-8 text";
        return out;
    }
    preset_json doc;
    try {
        doc = preset_json::parse(bytes.constData(), bytes.constData() + bytes.size());
    } catch (const preset_json::exception& e) {
        std::string text = e.what();
        // "[json.exception.parse_error.101] parse error at line 3, ...": keep the part a user reads.
        if (const auto close = text.find("] "); text.starts_with("[json.exception") && close != std::string::npos)
            text.erase(0, close + 2);
        out.error = text;
        return out;
    }
    if (!doc.is_object()) {
        out.error = std::string("the file holds ") + type_name(doc) + ", not an object of presets";
        return out;
    }
    for (const auto& [name, record] : doc.items()) {
        std::string problem;
        if (!parse_preset_record(record, &problem)) {
            out.bad_preset = name;
            out.error = problem;
            out.presets.clear();
            return out;
        }
        out.presets.insert_or_assign(name, record);
    }
    return out;
}

} // namespace mql
