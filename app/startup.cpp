#include "app/startup.h"

#include "base/app_paths.h"
#include "base/diagnostics_log.h"
#include "base/startup_env.h"
#include "support/eula_manager.h"
#include "support/ui/terms_gate.h"
#include "ui/look.h"
#include "ui/qt_prompter.h"

#include <QApplication>
#include <QIcon>

namespace mql {

bool run_terms_gate()
{
    // The licence agreement and privacy policy are accepted before the main window
    // is first shown; declining ends start-up here.
    QtPrompter prompter;
    return pass_terms_gate(EulaManager(), prompter);
}

int run_application(int argc, char** argv, MainWindowOptions opts)
{
    configure_stdio_utf8();           // 1
    configure_regexp_engine();        // before Qt compiles any
    set_grpc_environment_defaults();  // 2, before gRPC is first touched
    install_crash_handler();          // 4

    log_startup(QString::fromUtf8(APP_VERSION)); // 5
    set_app_user_model_id();          // 6

    QApplication app(argc, argv);     // 7
    // 3: the only HTTPS request, the update check, trusts the resource folder's
    // root certificates alone; it reads them on its own thread, so parsing the
    // set keeps the first window waiting no longer.
    QApplication::setApplicationName(QString::fromUtf8(PRODUCT_NAME));
    QApplication::setApplicationVersion(QString::fromUtf8(APP_VERSION));
    QApplication::setOrganizationName(QStringLiteral("Brackwater"));
    // Ties the windows to the installed desktop entry (marquell.desktop) and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("marquell"));

    const QIcon icon(resource_path({QStringLiteral("Marquell.ico")})); // 8
    if (!icon.isNull() && !icon.availableSizes().isEmpty()) QApplication::setWindowIcon(icon);

    apply_look(app);                  // 9

    if (!run_terms_gate()) return 0;  // 10

    MainWindow window(std::move(opts)); // 11
    window.show();
    return app.exec();                // 12
}

} // namespace mql
