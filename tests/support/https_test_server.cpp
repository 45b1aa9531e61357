/*
 * Creates throwaway certificate authorities with the openssl program and serves one canned HTTP
 * reply per TLS connection on the loopback address. make_test_pki() must run first, because the
 * server's constructor loads the certificate and key files it writes; listen() comes next, since
 * url() needs the port chosen there. For each connection the request head is collected up to its
 * blank line, recorded, and answered after the set delay, and then the connection is closed. The
 * reply is built from the public fields when the head is complete, so a test can change them until
 * then. Everything runs on signals, so the server answers only while its thread's event loop runs.
 */
#include "support/https_test_server.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTimer>

namespace mql::test {

namespace {

// Runs openssl in `dir` and blocks until it ends. A program that cannot be started, a run longer
// than 60 seconds, a crash and a non-zero exit code all count as failure, with the arguments and
// the error output put into `error` if one was given.
bool run_openssl(const QString& dir, const QStringList& args, QString* error)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    // An empty standard input makes a prompt end at once instead of waiting for someone to type.
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(QStringLiteral("openssl"), args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        // Both values go through one arg() call, so a percent sign in the first is not taken for a
        // place marker of the second.
        if (error)
            *error = QStringLiteral("openssl %1: %2").arg(args.join(QLatin1Char(' ')),
                                                           QString::fromLocal8Bit(p.readAllStandardError()));
        return false;
    }
    return true;
}

// Three runs that build on each other: a self-signed authority, a server key with its signing
// request, and the request signed by the authority. `name` prefixes the key, request and
// certificate files, so two authorities can share one folder.
bool make_authority(const QString& dir, const QString& name, QString* error)
{
    // -nodes leaves the keys unencrypted, which the server needs because it loads them without a
    // passphrase. The key type must match the QSsl::Ec given there.
    const QStringList ec = {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    // The authority (req -x509 gives it the CA extensions of the default configuration).
    if (!run_openssl(dir,
                     QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec
                         + QStringList{QStringLiteral("-keyout"), name + QStringLiteral("_ca.key"),
                                       QStringLiteral("-out"), name + QStringLiteral("_ca.pem"),
                                       QStringLiteral("-days"), QStringLiteral("3650"), QStringLiteral("-subj"),
                                       QStringLiteral("/CN=Marquell test authority ") + name},
                     error))
        return false;
    if (!run_openssl(dir,
                     QStringList{QStringLiteral("req")} + ec
                         + QStringList{QStringLiteral("-keyout"), name + QStringLiteral("_server.key"),
                                       QStringLiteral("-out"), name + QStringLiteral("_server.csr"),
                                       QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")},
                     error))
        return false;
    QFile ext(QDir(dir).filePath(QStringLiteral("server.ext")));
    if (!ext.open(QIODevice::WriteOnly)) return false;
    ext.write("basicConstraints=CA:FALSE\n"
              "keyUsage=digitalSignature,keyEncipherment\n"
              "extendedKeyUsage=serverAuth\n"
              "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
    ext.close();
    return run_openssl(dir,
                       {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                        name + QStringLiteral("_server.csr"), QStringLiteral("-CA"), name + QStringLiteral("_ca.pem"),
                        QStringLiteral("-CAkey"), name + QStringLiteral("_ca.key"), QStringLiteral("-CAcreateserial"),
                        QStringLiteral("-days"), QStringLiteral("3650"), QStringLiteral("-extfile"),
                        QStringLiteral("server.ext"), QStringLiteral("-out"), name + QStringLiteral("_server.pem")},
                       error);
}

} // namespace

// Both authorities are needed, so the second is not tried if the first fails. The names passed
// here are the prefixes of the file names below, and the two must stay in step.
std::optional<TestPki> make_test_pki(const QString& dir, QString* error)
{
    if (!make_authority(dir, QStringLiteral("trusted"), error) || !make_authority(dir, QStringLiteral("other"), error))
        return std::nullopt;
    const QDir d(dir);
    TestPki pki;
    pki.trusted_ca = d.filePath(QStringLiteral("trusted_ca.pem"));
    pki.trusted_cert = d.filePath(QStringLiteral("trusted_server.pem"));
    pki.trusted_key = d.filePath(QStringLiteral("trusted_server.key"));
    pki.other_ca = d.filePath(QStringLiteral("other_ca.pem"));
    pki.other_cert = d.filePath(QStringLiteral("other_server.pem"));
    pki.other_key = d.filePath(QStringLiteral("other_server.key"));
    return pki;
}

HttpsTestServer::HttpsTestServer(const QString& cert_pem, const QString& key_pem, QObject* parent) : QObject(parent)
{
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    const QList<QSslCertificate> certs = QSslCertificate::fromPath(cert_pem, QSsl::Pem);
    if (!certs.isEmpty()) conf.setLocalCertificate(certs.first());
    QFile key_file(key_pem);
    // The key is read as an elliptic-curve key in PEM form; a key of another type would load as
    // null.
    if (key_file.open(QIODevice::ReadOnly)) conf.setPrivateKey(QSslKey(key_file.readAll(), QSsl::Ec, QSsl::Pem));
    // The server asks for no client certificate. This has no effect on how the client checks the
    // server.
    conf.setPeerVerifyMode(QSslSocket::VerifyNone);
    server_.setSslConfiguration(conf);

    connect(&server_, &QTcpServer::pendingConnectionAvailable, this, [this] {
        // One signal may stand for several waiting connections, so the queue is emptied each time.
        while (QTcpSocket* tcp = server_.nextPendingConnection()) {
            auto* socket = qobject_cast<QSslSocket*>(tcp);
            // QSslServer hands over a socket only after its handshake, so failed handshakes are
            // not counted.
            ++handshakes;
            // The head may arrive in pieces over several readyRead signals, so it is gathered in a
            // buffer that outlives this handler. The buffer is freed when its socket is destroyed.
            auto* head = new QByteArray();
            connect(socket, &QObject::destroyed, this, [head] { delete head; });
            const auto on_data = [this, socket, head] {
                // Once a complete head has been seen, further data is ignored, so a connection
                // gets one answer at most.
                if (head->contains("\r\n\r\n")) return;
                head->append(socket->readAll());
                if (!head->contains("\r\n\r\n")) return;
                requests << QString::fromLatin1(head->left(head->indexOf("\r\n\r\n")));
                const QByteArray reply = "HTTP/1.1 " + QByteArray::number(status) + ' ' + status_text
                                         + "\r\nContent-Type: application/json\r\nContent-Length: "
                                         + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
                // The reply was built above, so later changes to the fields do not alter it. With
                // the socket as context, a client that gives up during the delay cancels the
                // write; disconnectFromHost() sends pending data before closing.
                QTimer::singleShot(delay_ms, socket, [socket, reply] {
                    socket->write(reply);
                    socket->disconnectFromHost();
                });
            };
            connect(socket, &QIODevice::readyRead, this, on_data);
            connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
            // The request may already have arrived before readyRead was connected. Without this
            // call such a request might never be answered, as no further signal need follow.
            if (socket->bytesAvailable() > 0) on_data();
        }
    });
}

// Port 0 lets the system choose a free port, so several servers or test runs do not collide.
bool HttpsTestServer::listen() { return server_.listen(QHostAddress::LocalHost, 0); }

quint16 HttpsTestServer::port() const { return server_.serverPort(); }

QString HttpsTestServer::url(const QString& path) const
{
    // Uses the numeric address rather than localhost, so it matches the address the server listens
    // on and the certificate's IP entry.
    return QStringLiteral("https://127.0.0.1:%1%2").arg(port()).arg(path);
}

} // namespace mql::test
