// What the first window no longer waits for: reading the resource folder's
// root-certificate set (cacert.pem) and making it Qt's default, the step the
// interface thread took before the main window. The update check now reads
// the set on its own thread. Medians of the runs, each in a fresh process
// state as far as Qt allows (the first run pays the TLS backend's loading).
//   bench_root_certificates [runs]
#include "base/app_paths.h"
#include "base/startup_env.h"

#include "../median.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const QString path = mql::resource_path({QString::fromUtf8(mql::ROOT_CERTIFICATES_FILE)});
    std::vector<double> ms;
    qsizetype count = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        const QList<QSslCertificate> certs = QSslCertificate::fromPath(path, QSsl::Pem);
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.setCaCertificates(certs);
        QSslConfiguration::setDefaultConfiguration(conf);
        ms.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        count = certs.size();
        std::printf("run %d: %.1f ms\n", i + 1, ms.back());
    }
    std::printf("%lld certificates from %s: first run %.1f ms, median %.1f ms (off the interface thread now)\n",
                static_cast<long long>(count), qPrintable(path), ms.front(), mql::bench::median(ms));
    return 0;
}
