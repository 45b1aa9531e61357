#include "base/startup_env.h"

#include "base/app_paths.h"
#include "base/diagnostics_log.h"

#include <QFileInfo>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>
#include <shobjidl.h>
#endif

namespace mql {

namespace {

void set_default_env(const char* name, const char* value)
{
    if (std::getenv(name) != nullptr) return;
#if defined(_WIN32)
    _putenv_s(name, value);
#else
    ::setenv(name, value, 0);
#endif
}

} // namespace

void configure_stdio_utf8()
{
#if defined(_WIN32)
    SetConsoleOutputCP(CP_UTF8);
#endif
    // Elsewhere the standard streams carry bytes and our text is UTF-8 already.
}

void set_grpc_environment_defaults()
{
    set_default_env("GRPC_ENABLE_FORK_SUPPORT", "1");
    set_default_env("GRPC_VERBOSITY", "NONE");
    set_default_env("GRPC_TRACE", "");
}

int install_bundled_root_certificates()
{
#if QT_CONFIG(ssl)
    const QString path = _resource_path({QString::fromUtf8(ROOT_CERTIFICATES_FILE)});
    const QList<QSslCertificate> certs =
        QFileInfo(path).isFile() ? QSslCertificate::fromPath(path, QSsl::Pem) : QList<QSslCertificate>{};
    if (certs.isEmpty()) {
        log(QStringLiteral("Root certificate bundle missing or unreadable: %1").arg(path),
            QStringLiteral("warning"));
        return 0;
    }
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setCaCertificates(certs);
    QSslConfiguration::setDefaultConfiguration(conf);
    return static_cast<int>(certs.size());
#else
    return 0;
#endif
}

void set_app_user_model_id()
{
#if defined(_WIN32)
    SetCurrentProcessExplicitAppUserModelID(L"com.brackwater.marquell");
#endif
}

} // namespace mql
