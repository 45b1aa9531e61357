/*
 * Stores the sort dialog's choices per session in one JSON file and reads them back by session
 * name. Recalling and remembering both go through read_sessions, and remembering rewrites the
 * whole list with the current session in front, so the array order is the order of last use. A
 * separate check looks up scanned source paths on disk.
 */
#include "sorting/sort_memory.h"

#include "base/app_paths.h"
#include "base/atomic_file.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <unordered_set>

namespace mql {

namespace {

QJsonArray read_sessions()
{
    QFile file(sort_memory_path());
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    // Malformed JSON, or a missing or mistyped "sessions" value, ends as an empty array, so
    // callers need no error path.
    return doc.isObject() ? doc.object().value(QStringLiteral("sessions")).toArray() : QJsonArray();
}

} // namespace

QString sort_memory_path() { return app_data_path(QStringLiteral("sort_settings.json")); }

std::optional<SortMemory> recall_sort_settings(const QString& session_name)
{
    if (session_name.isEmpty()) return std::nullopt;
    for (const QJsonValue& v : read_sessions()) {
        const QJsonObject o = v.toObject();
        if (o.value(QStringLiteral("session")).toString() != session_name) continue;
        SortMemory m;
        for (const QJsonValue& level : o.value(QStringLiteral("levels")).toArray())
            if (level.isString()) m.levels.push_back(level.toString().toStdString());
        m.template_root = o.value(QStringLiteral("template_root")).toString();
        m.dest_root = o.value(QStringLiteral("dest_root")).toString();
        return m;
    }
    return std::nullopt;
}

bool remember_sort_settings(const QString& session_name, const SortMemory& memory)
{
    if (session_name.isEmpty()) return false;
    QJsonObject entry;
    entry.insert(QStringLiteral("session"), session_name);
    QJsonArray levels;
    for (const std::string& id : memory.levels) levels.append(QString::fromStdString(id));
    entry.insert(QStringLiteral("levels"), levels);
    entry.insert(QStringLiteral("template_root"), memory.template_root);
    entry.insert(QStringLiteral("dest_root"), memory.dest_root);
    // This session first, then the others as they were, the oldest dropped.
    QJsonArray sessions{entry};
    // The new entry already fills one slot, so at most SORT_MEMORY_SESSIONS - 1 others follow. The
    // session's earlier entry is skipped, which keeps names unique.
    for (const QJsonValue& v : read_sessions()) {
        if (sessions.size() >= SORT_MEMORY_SESSIONS) break;
        if (v.toObject().value(QStringLiteral("session")).toString() != session_name) sessions.append(v);
    }
    QJsonObject root;
    root.insert(QStringLiteral("sessions"), sessions);
    return write_file_atomically(sort_memory_path(), QJsonDocument(root).toJson(QJsonDocument::Indented));
}

std::vector<std::string> missing_on_disk(const ResolvedMap& resolved)
{
    std::vector<std::string> missing;
    std::unordered_set<std::string> seen;
    // The insert comes first, so a path shared by several clips is looked up on disk once.
    for (const auto& [clip, files] : resolved)
        for (const std::string& f : files)
            if (seen.insert(f).second && !QFileInfo(QString::fromStdString(f)).isFile()) missing.push_back(f);
    return missing;
}

} // namespace mql
