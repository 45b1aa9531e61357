#include "support/update_checker.h"

#include "base/thread_owner.h"

#include "base/app_paths.h"
#include "base/diagnostics_log.h"
#include "base/startup_env.h"
#include "base/version.h"

#include <QEvent>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#if QT_CONFIG(ssl)
#include <QSslCertificate>
#include <QSslConfiguration>
#endif

namespace mql {

namespace {

QMutex& override_lock()
{
    static QMutex m;
    return m;
}

QString& root_certificates_override()
{
    static QString path;
    return path;
}

QString root_certificates_path()
{
    {
        QMutexLocker lock(&override_lock());
        if (!root_certificates_override().isEmpty()) return root_certificates_override();
    }
    return resource_path({QString::fromUtf8(ROOT_CERTIFICATES_FILE)});
}

} // namespace

void _set_update_root_certificates_for_testing(const QString& pem_path)
{
    QMutexLocker lock(&override_lock());
    root_certificates_override() = pem_path;
}

QString update_url()
{
    const QString env = qEnvironmentVariable(UPDATE_URL_ENV).trimmed();
    return env.isEmpty() ? QString::fromUtf8(UPDATE_URL) : env;
}

std::optional<std::vector<unsigned long long>> _parse_version(const QString& version)
{
    std::vector<unsigned long long> parts;
    for (const QString& part : version.split(QLatin1Char('.'))) {
        if (part.isEmpty()) return std::nullopt;
        for (const QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        bool ok = false;
        const unsigned long long n = part.toULongLong(&ok);
        if (!ok) return std::nullopt;
        parts.push_back(n);
    }
    return parts;
}

bool _is_newer_version(const QString& remote, const QString& local)
{
    const auto r = _parse_version(remote);
    const auto l = _parse_version(local);
    if (!r || !l) return false;
    // Lexicographic order: the first difference decides, a prefix is older.
    return *r > *l;
}

bool _is_web_address(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || scheme == QLatin1String("http");
}

bool _is_https_address(const QUrl& url)
{
    return url.isValid() && !url.host().isEmpty() && url.scheme().toLower() == QLatin1String("https");
}

// ---- UpdateChecker -----------------------------------------------------------------

UpdateChecker::Options UpdateChecker::default_options()
{
    Options o;
    o.url = update_url();
    o.root_certificates = root_certificates_path();
    o.local_version = QString::fromUtf8(APP_VERSION);
    return o;
}

UpdateChecker::UpdateChecker(QObject* parent) : UpdateChecker(default_options(), parent) {}

UpdateChecker::UpdateChecker(Options opts, QObject* parent) : QObject(parent), opts_(std::move(opts)) {}

UpdateChecker::~UpdateChecker() = default;

void UpdateChecker::_finish()
{
    running_ = false;
    emit check_finished();
}

void UpdateChecker::check()
{
    if (running_) return;
    running_ = true;

    const QUrl url(opts_.url, QUrl::StrictMode);
    // Only https is ever requested: the record decides what the browser opens.
    if (!_is_https_address(url)) return _finish();

#if QT_CONFIG(ssl)
    // Servers are verified against the application's own root certificates only,
    // read here on the check's own thread (parsing the set takes about a tenth
    // of a second, which the first window would otherwise wait for).
    const QList<QSslCertificate> roots = QFileInfo(opts_.root_certificates).isFile()
                                             ? QSslCertificate::fromPath(opts_.root_certificates, QSsl::Pem)
                                             : QList<QSslCertificate>{};
    if (roots.isEmpty()) {
        log(QStringLiteral("Root certificate bundle missing or unreadable: %1").arg(opts_.root_certificates),
            QStringLiteral("warning"));
        return _finish();
    }
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(roots);
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
#else
    return _finish();
#endif

    if (!network_) network_ = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("%1/%2").arg(QString::fromUtf8(PRODUCT_NAME), opts_.local_version));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
#if QT_CONFIG(ssl)
    request.setSslConfiguration(tls);
#endif
    QNetworkReply* reply = network_->get(request);

    // The whole exchange (connection, handshake, transfer) has one deadline.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    deadline->setTimerType(Qt::PreciseTimer); // a coarse timer may fire 5 % early
    connect(deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
    deadline->start(opts_.timeout_ms);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > UPDATE_MAX_BODY_BYTES) reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        if (reply->error() == QNetworkReply::NoError) _on_reply_body(reply->readAll());
        _finish();
    });
}

void UpdateChecker::_on_reply_body(const QByteArray& body)
{
    if (body.size() > UPDATE_MAX_BODY_BYTES) return;
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) return;
    const QJsonObject record = doc.object();
    const QJsonValue version = record.value(QStringLiteral("version"));
    const QJsonValue download = record.value(QStringLiteral("download_url"));
    if (!version.isString() || !download.isString()) return;
    if (!_is_newer_version(version.toString(), opts_.local_version)) return;

    // The browser is only ever sent to an https page: over plain http the page
    // (and the installer it offers) could be swapped on the way, and any other
    // scheme (a local file, a script, another program) is no download page. Such
    // a record counts as a failed check, and failed checks are silent.
    if (!_is_https_address(QUrl(download.toString(), QUrl::StrictMode))) return;
    emit update_available(version.toString(), download.toString());
}

// ---- UpdateCheckRunner -------------------------------------------------------------

UpdateCheckRunner::UpdateCheckRunner(QObject* window, UpdateChecker::Options opts)
    : QObject(window), opts_(std::move(opts))
{
    thread_ = new ThreadOwner(QStringLiteral("update_check"), this);
    thread_->set_end_wait(UPDATE_THREAD_WAIT_MS);  // then let go: the process is ending anyway
    if (window) window->installEventFilter(this);
}

UpdateCheckRunner::~UpdateCheckRunner() = default;

void UpdateCheckRunner::start()
{
    if (thread_->started()) return;
    auto* checker = new UpdateChecker(std::move(opts_));
    // Queued: the checker emits on its own thread, the receivers live on this one.
    connect(checker, &UpdateChecker::update_available, this, &UpdateCheckRunner::update_available,
            Qt::QueuedConnection);
    connect(checker, &UpdateChecker::check_finished, this, &UpdateCheckRunner::check_finished,
            Qt::QueuedConnection);
    // The reply comes in the thread's event loop, which runs until stop.
    thread_->start(checker, &UpdateChecker::check, ThreadOwner::Ending::OnJoin);
}

void UpdateCheckRunner::stop()
{
    thread_->join(UPDATE_THREAD_WAIT_MS);
}

bool UpdateCheckRunner::is_running() const { return thread_->running(); }

bool UpdateCheckRunner::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Close && watched == parent()) stop();
    return QObject::eventFilter(watched, event);
}

} // namespace mql
