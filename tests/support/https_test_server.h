#pragma once
// Local HTTPS for update-check tests: a test certificate authority made with the
// openssl program, and a tiny server (TLS by OpenSSL's library) that answers every
// request with one fixed response. Never the internet.
#include <QByteArray>
#include <QObject>
#include <QTcpServer>
#include <QString>
#include <QStringList>

#include <optional>

struct ssl_ctx_st;

namespace mql::test {

// Two authorities, each with a server certificate for 127.0.0.1 and localhost.
// "trusted" is the one tests put into the root-certificate set; "other" is not.
struct TestPki {
    QString trusted_ca;       // PEM
    QString trusted_cert;     // PEM chain: the server's certificate signed by trusted_ca, then trusted_ca
    QString trusted_key;      // PEM
    QString other_ca;
    QString other_cert;       // the same for other_ca
    QString other_key;
};

// Creates the files in `dir`; nullopt (with the reason in `error`) when openssl fails.
std::optional<TestPki> make_test_pki(const QString& dir, QString* error = nullptr);

class HttpsTestServer : public QObject {
    Q_OBJECT
public:
    // `cert_pem`: the server's chain (a TestPki's trusted_cert or other_cert).
    HttpsTestServer(const QString& cert_pem, const QString& key_pem, QObject* parent = nullptr);
    ~HttpsTestServer() override;
    HttpsTestServer(const HttpsTestServer&) = delete;
    HttpsTestServer& operator=(const HttpsTestServer&) = delete;

    bool listen();
    quint16 port() const;
    QString url(const QString& path = QStringLiteral("/updates/mql.json")) const;

    // The response: status line code and text, and the body; answered after delay_ms.
    int status = 200;
    QByteArray status_text = "OK";
    QByteArray body;
    int delay_ms = 0;

    // Request heads received (request line and headers), one per answered request.
    QStringList requests;
    // TLS connections that completed their handshake.
    int handshakes = 0;

private:
    QTcpServer server_;
    ssl_ctx_st* ctx_ = nullptr;
};

} // namespace mql::test
