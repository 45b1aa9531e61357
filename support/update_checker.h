#pragma once
// Once per launch the application asks the release-information endpoint whether a
// newer version exists. The check runs on a thread of its own, reports only a
// newer release, and is silent on every failure (offline, TLS, timeout, bad record).
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QUrl>

#include <optional>
#include <vector>

class QNetworkAccessManager;

namespace mql {

class ThreadOwner;

// The maker's release-information endpoint; MQL_UPDATE_URL overrides it (a studio's
// internal mirror, or a local server in tests). Only https addresses are requested.
inline constexpr const char* UPDATE_URL = "https://brackwater.com/updates/mql.json";
inline constexpr const char* UPDATE_URL_ENV = "MQL_UPDATE_URL";
inline constexpr int UPDATE_TIMEOUT_MS = 3000;
// How long closing the main window waits for the update-check thread.
inline constexpr int UPDATE_THREAD_WAIT_MS = 3000;
// A release record is a few dozen bytes; anything longer is not one.
inline constexpr qint64 UPDATE_MAX_BODY_BYTES = 64 * 1024;

// The endpoint in use: MQL_UPDATE_URL when set and not empty, else UPDATE_URL.
QString update_url();

// "1.2.0" -> {1, 2, 0}. nullopt when a part is empty or not made of ASCII digits
// only ("1.1.0-beta", "1..2", " 1"), or too large.
std::optional<std::vector<unsigned long long>> _parse_version(const QString& version);
// Whether `remote` is strictly newer than `local` by the integer-sequence order (the
// first difference decides; a prefix is older). False when either does not parse.
bool _is_newer_version(const QString& remote, const QString& local);

// An address the browser may be asked to open: http or https with a host.
bool _is_web_address(const QUrl& url);
// An address the update check may request: https with a host.
bool _is_https_address(const QUrl& url);

class UpdateChecker : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString url;                // the release-information endpoint
        QString root_certificates;  // PEM file of the only trusted root certificates
        QString local_version;      // the running application's version
        int timeout_ms = UPDATE_TIMEOUT_MS;
    };
    // Defaults: update_url(), the resource folder's root certificates, APP_VERSION.
    static Options default_options();

    explicit UpdateChecker(QObject* parent = nullptr);
    explicit UpdateChecker(Options opts, QObject* parent = nullptr);
    ~UpdateChecker() override;

public slots:
    // One request; emits update_available for a strictly newer release, then
    // check_finished whatever the outcome.
    void check();

signals:
    void update_available(const QString& version, const QString& download_url);
    void check_finished();

private:
    void _on_reply_body(const QByteArray& body);
    void _finish();

    Options opts_;
    QNetworkAccessManager* network_ = nullptr;
    bool running_ = false;
};

// The update check of one launch: an UpdateChecker on a QThread of its own, started
// once. Stopping asks the thread to quit and waits for it at most
// UPDATE_THREAD_WAIT_MS; it happens when the watched window is closed and, at the
// latest, when this object is destroyed.
class UpdateCheckRunner : public QObject {
    Q_OBJECT
public:
    // `window` (the main window) is watched for its close event; it is also the parent.
    explicit UpdateCheckRunner(QObject* window, UpdateChecker::Options opts = UpdateChecker::default_options());
    ~UpdateCheckRunner() override;

    void start();
    void stop();
    bool is_running() const;

signals:
    void update_available(const QString& version, const QString& download_url);
    void check_finished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    UpdateChecker::Options opts_;
    ThreadOwner* thread_ = nullptr;
};

// Tests point the update check at a copy of the root-certificate set that also holds
// their own test authority. Empty restores the resource folder's set.
void _set_update_root_certificates_for_testing(const QString& pem_path);

} // namespace mql
