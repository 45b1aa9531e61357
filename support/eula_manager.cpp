/*
 * Loads the terms from the program's resources and records their acceptance as one line of JSON.
 * accept() stamps the current UTC time, builds the record and writes it to path_; is_accepted()
 * reads that file afresh on each call, so no answer is cached. An unreadable or malformed file
 * counts as not accepted.
 */
#include "support/eula_manager.h"

#include "base/app_paths.h"
#include "base/atomic_file.h"

#include <QFile>

#include <nlohmann/json.hpp>

#include <ctime>

namespace mql {

namespace {

// A resource that can't be opened gives an empty string and no error, so eula_text() would then
// hold just the separator and the other text.
QString read_resource_text(const QString& name)
{
    QFile file(QStringLiteral(":/mql/terms/") + name);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).trimmed();
}

std::string json_string(const QString& text)
{
    // Escaped as JSON text, non-ASCII characters as \u escapes.
    return nlohmann::json(text.toStdString()).dump(-1, ' ', true);
}

} // namespace

QString _EULA_FILE() { return app_data_path(QStringLiteral("eula.json")); }

QString license_agreement_text() { return read_resource_text(QStringLiteral("license_agreement.txt")); }

QString privacy_policy_text() { return read_resource_text(QStringLiteral("privacy_policy.txt")); }

QString eula_text()
{
    return license_agreement_text() + QStringLiteral("\n\n") + QString(60, QChar(0x2500)) + QStringLiteral("\n\n")
           + privacy_policy_text();
}

QString _utc_timestamp(std::chrono::system_clock::time_point when)
{
    using namespace std::chrono;
    const auto micros = duration_cast<microseconds>(when.time_since_epoch()).count();
    long long secs = micros / 1000000;
    long long frac = micros % 1000000;
    // Division truncates toward zero, so a time before 1970 can leave a negative remainder. For -1
    // microsecond, secs is 0 and frac is -1; the correction gives secs -1 and frac 999999, printed
    // as 1969-12-31T23:59:59.999999+00:00.
    if (frac < 0) {
        frac += 1000000;
        secs -= 1;
    }
    const std::time_t t = static_cast<std::time_t>(secs);
    std::tm tm{};
#if defined(_WIN32)
    gmtime_s(&tm, &t);
#else
    gmtime_r(&t, &tm);
#endif
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &tm);
    QString text = QString::fromLatin1(date);
    // Padded to six digits: 5000 microseconds become ".005000", not ".5000".
    if (frac != 0) text += QStringLiteral(".%1").arg(frac, 6, 10, QLatin1Char('0'));
    return text + QStringLiteral("+00:00");
}

QByteArray _eula_record(const QString& eula_version, const QString& accepted_at)
{
    // Joined by hand to keep this key order and spacing; a default nlohmann object would sort its
    // keys.
    const std::string line = "{\"accepted\": true, \"eula_version\": " + json_string(eula_version)
                             + ", \"accepted_at\": " + json_string(accepted_at) + "}";
    return QByteArray::fromStdString(line);
}

EulaManager::EulaManager(QString path) : path_(std::move(path)) {}

bool EulaManager::is_accepted() const
{
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = file.readAll();
    // With exceptions turned off, bad or empty input yields a discarded value instead of a throw.
    const nlohmann::json doc = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return false;
    const auto accepted = doc.find("accepted");
    const auto version = doc.find("eula_version");
    // The type is tested before get<bool>(), which throws on a value of another type.
    if (accepted == doc.end() || !accepted->is_boolean() || !accepted->get<bool>()) return false;
    if (version == doc.end() || !version->is_string()) return false;
    return version->get<std::string>() == EULA_VERSION;
}

bool EulaManager::accept() const
{
    const QString when = _utc_timestamp(std::chrono::system_clock::now());
    return write_file_atomically(path_, _eula_record(QString::fromUtf8(EULA_VERSION), when));
}

} // namespace mql
