#pragma once
// Starts korvi-devserver on a free loopback port for one test, with demo data and the
// test-only endpoints, and offers blocking HTTP helpers for arranging and checking state.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>

#include <memory>

struct DemoUser {
    QString username;
    QString password;
    QString role;
};

struct HttpResult {
    int status = 0;  // 0 when the request failed at the network level
    QByteArray body;
    QHash<QByteArray, QByteArray> headers;  // names in lower case
    QString networkError;  // empty when the answer arrived whole
    nlohmann::ordered_json json() const;  // discarded value when the body is not JSON
};

class DevServerFixture {
public:
    // Always passes --port 0 --test-endpoints; `extraArgs` adds e.g. "--data", FILE.
    explicit DevServerFixture(QStringList extraArgs = {QStringLiteral("--seed"), QStringLiteral("demo")});
    ~DevServerFixture();

    // Starts the process and waits until it reports "ready"; false with a message on failure.
    bool start(QString *error = nullptr);
    void stop();

    QString baseUrl() const { return m_baseUrl; }
    // The server process: its id (0 when not started) and whether it still runs.
    qint64 processId() const;
    bool running() const;
    QString apiKey() const { return m_apiKey; }
    QString sentryDsn() const { return m_sentryDsn; }
    QList<DemoUser> demoUsers() const { return m_demoUsers; }
    DemoUser demoUser(const QString &username) const;
    // Everything the process wrote to stderr so far.
    QByteArray log();

    // Blocking requests against the server (path relative to the base URL).
    HttpResult get(const QString &path, const QHash<QByteArray, QByteArray> &headers = {});
    HttpResult send(const QByteArray &method, const QString &path, const QByteArray &body,
                    const QByteArray &contentType = "application/json",
                    const QHash<QByteArray, QByteArray> &headers = {});
    HttpResult postForm(const QString &path, const QList<QPair<QString, QString>> &fields);

    // The requests the server logged since the log was last cleared, oldest first, each as
    // {"method", "path", "query", "body", ...}; only those to `path` when one is given.
    nlohmann::ordered_json loggedRequests(const QString &path = {});
    void clearRequestLog();

    // The next `count` chat REST calls whose path starts with `pathPrefix` fail with this
    // 5xx status; false when the server refused the request. Name the call as fully as
    // the test allows: any call under the prefix takes the fault.
    bool failChatCalls(const QString &pathPrefix, int count = 1, int status = 500);
    // The same for the feed service (paths from "/api/v1.0/" or "/cdn/images/"): the calls
    // are held `delayMs`, then fail with `status`, or go through when `status` is 0.
    bool faultFeedCalls(const QString &pathPrefix, int count = 1, int status = 500, int delayMs = 0);

    // Signs in a demo account on the account server and returns its record ("user").
    nlohmann::ordered_json login(const QString &username);

private:
    QStringList m_args;
    std::unique_ptr<QProcess> m_process;
    QString m_baseUrl;
    QString m_apiKey;
    QString m_sentryDsn;
    QList<DemoUser> m_demoUsers;
    QByteArray m_stderr;
};

// Path of the devserver binary (from KORVI_DEVSERVER, set by the build).
QString devServerBinary();
