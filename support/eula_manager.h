#pragma once
// The user's acceptance of the licence agreement and privacy policy, kept in the
// application data folder together with the version of the terms accepted.
#include <QString>

#include <chrono>

namespace mql {

// Version of the terms; a different version makes the application ask again.
inline constexpr const char* EULA_VERSION = "1.0";

// Full path of the acceptance file ("eula.json" in the application data folder).
QString _EULA_FILE();

// The terms as shown: the licence agreement and the privacy policy, joined by two
// line breaks, a line of 60 "─", and two more line breaks.
QString eula_text();
QString license_agreement_text();
QString privacy_policy_text();

// "2026-01-31T14:05:09.123456+00:00" (UTC; the fraction is left out when zero).
QString _utc_timestamp(std::chrono::system_clock::time_point when);
// The acceptance record on one line: {"accepted": true, "eula_version": ..., "accepted_at": ...}.
QByteArray _eula_record(const QString& eula_version, const QString& accepted_at);

class EulaManager {
public:
    explicit EulaManager(QString path = _EULA_FILE());

    // True exactly when the file exists, reads and parses, holds an object whose
    // "accepted" is the JSON value true and whose "eula_version" is the string
    // EULA_VERSION.
    bool is_accepted() const;
    // Stores a new acceptance (creating the data folder if needed) by replacing the
    // file whole. False when it could not be written; the old file is left as it was.
    bool accept() const;

    const QString& path() const { return path_; }

private:
    QString path_;
};

} // namespace mql
