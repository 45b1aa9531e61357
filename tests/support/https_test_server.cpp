#include "support/https_test_server.h"
#include "testlib/host.h"

#include <QDir>
#include <QFile>
#include <QTcpSocket>
#include <QTimer>

#include <openssl/bio.h>
#include <openssl/ssl.h>

#include <memory>

namespace mql::test {

namespace {

// openssl of the machine the tests run on (a host tool: under Wine it is the
// Linux program), with every file named by its full path in `dir`.
bool run_openssl(const QString& dir, const QStringList& args, QString* error)
{
    std::vector<std::string> argv;
    for (const QString& a : args) {
        // The files the calls name (keys, requests, certificates, extensions) live in `dir`.
        const bool is_file = a.endsWith(QStringLiteral(".key")) || a.endsWith(QStringLiteral(".pem"))
                             || a.endsWith(QStringLiteral(".csr")) || a.endsWith(QStringLiteral(".ext"))
                             || a.endsWith(QStringLiteral(".srl"));
        argv.push_back(is_file ? host_path(QDir(dir).filePath(a).toStdString()) : a.toStdString());
    }
    std::string err;
    const int status = run_host_tool("openssl", argv, nullptr, &err, 60000);
    if (status != 0) {
        if (error)
            *error = QStringLiteral("openssl %1: status %2: %3")
                         .arg(args.join(QLatin1Char(' ')))
                         .arg(status)
                         .arg(QString::fromStdString(err));
        return false;
    }
    return true;
}

bool make_authority(const QString& dir, const QString& name, QString* error)
{
    const QStringList key_args = {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                                  QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    // The authority (req -x509 gives it the CA extensions of the default configuration).
    if (!run_openssl(dir,
                     QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + key_args
                         + QStringList{QStringLiteral("-keyout"), name + QStringLiteral("_ca.key"),
                                       QStringLiteral("-out"), name + QStringLiteral("_ca.pem"),
                                       QStringLiteral("-days"), QStringLiteral("3650"), QStringLiteral("-subj"),
                                       QStringLiteral("/CN=Marquell test authority ") + name},
                     error))
        return false;
    if (!run_openssl(dir,
                     QStringList{QStringLiteral("req")} + key_args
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
    if (!run_openssl(dir,
                     {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                      name + QStringLiteral("_server.csr"), QStringLiteral("-CA"), name + QStringLiteral("_ca.pem"),
                      QStringLiteral("-CAkey"), name + QStringLiteral("_ca.key"), QStringLiteral("-CAserial"),
                      name + QStringLiteral("_ca.srl"), QStringLiteral("-CAcreateserial"), QStringLiteral("-days"),
                      QStringLiteral("3650"), QStringLiteral("-extfile"), QStringLiteral("server.ext"),
                      QStringLiteral("-out"), name + QStringLiteral("_server.pem")},
                     error))
        return false;
    // The server sends its chain: its certificate, then the authority's. A client
    // still trusts it only when that authority is in the client's own set.
    QFile ca(QDir(dir).filePath(name + QStringLiteral("_ca.pem")));
    QFile chain(QDir(dir).filePath(name + QStringLiteral("_server.pem")));
    if (!ca.open(QIODevice::ReadOnly) || !chain.open(QIODevice::Append)) return false;
    return chain.write(ca.readAll()) > 0;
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

// ---- the server ------------------------------------------------------------------
//
// TLS on the server side is OpenSSL's, over memory buffers between the TCP socket
// and the TLS session, on every platform: the client under test uses the
// platform's TLS (Windows' own on Windows), the server needs only to be a correct
// peer, and Windows' TLS as Wine provides it cannot load a server certificate from
// the PKCS#12 that Qt makes of it.

namespace {

// One connection: the TLS session and the request head read so far.
struct Connection {
    SSL* ssl = nullptr;
    BIO* from_network = nullptr; // bytes received, for OpenSSL to read
    BIO* to_network = nullptr;   // bytes OpenSSL wrote, to send
    QByteArray head;
    bool answered = false;
    ~Connection() { SSL_free(ssl); } // frees both buffers
};

void send_pending(Connection& c, QTcpSocket* socket)
{
    char buf[16384];
    int n = 0;
    while ((n = BIO_read(c.to_network, buf, sizeof buf)) > 0) socket->write(buf, n);
}

} // namespace

HttpsTestServer::HttpsTestServer(const QString& cert_pem, const QString& key_pem, QObject* parent)
    : QObject(parent), ctx_(SSL_CTX_new(TLS_server_method()))
{
    // The certificate file is the server's chain: its certificate, then its authority's.
    if (!ctx_ || SSL_CTX_use_certificate_chain_file(ctx_, QFile::encodeName(cert_pem).constData()) != 1
        || SSL_CTX_use_PrivateKey_file(ctx_, QFile::encodeName(key_pem).constData(), SSL_FILETYPE_PEM) != 1) {
        SSL_CTX_free(ctx_);
        ctx_ = nullptr;
    }

    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            if (!ctx_) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            auto conn = std::make_shared<Connection>();
            conn->ssl = SSL_new(ctx_);
            conn->from_network = BIO_new(BIO_s_mem());
            conn->to_network = BIO_new(BIO_s_mem());
            SSL_set_bio(conn->ssl, conn->from_network, conn->to_network);
            SSL_set_accept_state(conn->ssl);
            const auto on_data = [this, socket, conn] {
                const QByteArray in = socket->readAll();
                if (!in.isEmpty()) BIO_write(conn->from_network, in.constData(), int(in.size()));
                if (!SSL_is_init_finished(conn->ssl)) {
                    const int r = SSL_do_handshake(conn->ssl);
                    send_pending(*conn, socket);
                    if (r != 1) {
                        const int why = SSL_get_error(conn->ssl, r);
                        if (why != SSL_ERROR_WANT_READ && why != SSL_ERROR_WANT_WRITE) socket->disconnectFromHost();
                        return;
                    }
                    ++handshakes;
                }
                char buf[4096];
                int n = 0;
                while ((n = SSL_read(conn->ssl, buf, sizeof buf)) > 0) conn->head.append(buf, n);
                send_pending(*conn, socket);
                if (conn->answered || !conn->head.contains("\r\n\r\n")) return;
                conn->answered = true;
                requests << QString::fromLatin1(conn->head.left(conn->head.indexOf("\r\n\r\n")));
                const QByteArray reply = "HTTP/1.1 " + QByteArray::number(status) + ' ' + status_text
                                         + "\r\nContent-Type: application/json\r\nContent-Length: "
                                         + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
                QTimer::singleShot(delay_ms, socket, [socket, conn, reply] {
                    SSL_write(conn->ssl, reply.constData(), int(reply.size()));
                    SSL_shutdown(conn->ssl);
                    send_pending(*conn, socket);
                    socket->disconnectFromHost();
                });
            };
            connect(socket, &QIODevice::readyRead, this, on_data);
            connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
            if (socket->bytesAvailable() > 0) on_data();
        }
    });
}

HttpsTestServer::~HttpsTestServer()
{
    // Connections still open hold their sessions (freed with them); the context
    // is reference-counted by OpenSSL and goes with the last of them.
    SSL_CTX_free(ctx_);
}

bool HttpsTestServer::listen() { return ctx_ && server_.listen(QHostAddress::LocalHost, 0); }

quint16 HttpsTestServer::port() const { return server_.serverPort(); }

QString HttpsTestServer::url(const QString& path) const
{
    // Uses the numeric address rather than localhost, so it matches the address the server listens
    // on and the certificate's IP entry.
    return QStringLiteral("https://127.0.0.1:%1%2").arg(port()).arg(path);
}

} // namespace mql::test
