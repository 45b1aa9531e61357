/*
 * Stores four naming inputs as one small JSON object and reads them back; saving and loading share
 * the same four key names, so a key renamed on one side would come back empty.
 */
#include "naming/remembered_inputs.h"

#include "base/app_paths.h"
#include "base/atomic_file.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace mql {

QString remembered_inputs_path() { return app_data_path(QStringLiteral("naming_inputs.json")); }

std::optional<RememberedInputs> load_remembered_inputs(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // Small by nature: anything larger is not ours.
    if (file.size() > 64 * 1024) return std::nullopt;
    // Malformed text gives a null document, which fails the object test below just as a top-level
    // array does.
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isObject()) return std::nullopt;
    const QJsonObject o = doc.object();
    // A missing key or a non-text value reads as empty text, so {"project":"Film"} still loads,
    // with the other three fields empty.
    const auto text = [&o](const char* key) { return o.value(QLatin1String(key)).toString().toStdString(); };
    return RememberedInputs{text("project"), text("version"), text("format"), text("language")};
}

bool save_remembered_inputs(const RememberedInputs& inputs, const QString& path)
{
    QJsonObject o;
    o.insert(QStringLiteral("project"), QString::fromStdString(inputs.project));
    o.insert(QStringLiteral("version"), QString::fromStdString(inputs.version));
    o.insert(QStringLiteral("format"), QString::fromStdString(inputs.format));
    o.insert(QStringLiteral("language"), QString::fromStdString(inputs.language));
    return write_file_atomically(path, QJsonDocument(o).toJson(QJsonDocument::Compact));
}

} // namespace mql
