/*
 * Runs the devserver as a child process for one test and talks to it over blocking HTTP. start()
 * launches it on port 0, then reads its stdout line by line for the announced base URL, API key,
 * dsn and demo users until a "ready" line. Every request builds its URL from that base URL, so
 * start must succeed before any request helper is used. send() is the one request path: get,
 * postForm, the request-log helpers, the fault switches and login all end in it. Stderr is
 * gathered into m_stderr throughout and appended to start's failure messages.
 */
#include "devserver_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrlQuery>

#include <csignal>
#include <sys/prctl.h>

QString devServerBinary() {
    return qEnvironmentVariable("KORVI_DEVSERVER");
}

nlohmann::ordered_json HttpResult::json() const {
    // Parsing with exceptions off gives a discarded value instead of throwing, so callers test
    // is_object() rather than catch.
    return nlohmann::ordered_json::parse(body.toStdString(), nullptr, false);
}

DevServerFixture::DevServerFixture(QStringList extraArgs) : m_args(std::move(extraArgs)) {}

DevServerFixture::~DevServerFixture() {
    stop();
}

bool DevServerFixture::start(QString *error) {
    // Every failure path of start goes through here: the message gets all stderr gathered so far,
    // and the process is stopped, leaving m_process null.
    auto failWith = [&](const QString &message) {
        if (error)
            *error = message + QStringLiteral("\n") + QString::fromUtf8(m_stderr);
        stop();
        return false;
    };
    const QString binary = devServerBinary();
    if (binary.isEmpty())
        return failWith(QStringLiteral("KORVI_DEVSERVER is not set"));
    m_process = std::make_unique<QProcess>();
    m_process->setProgram(binary);
    // The server ends with the test process, even when the test crashes.
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    // With port 0 the server picks its own port, which is why the base URL must be read back from
    // its output.
    m_process->setArguments(QStringList{QStringLiteral("--port"), QStringLiteral("0"),
                                        QStringLiteral("--test-endpoints")} + m_args);
    // The connection's context is the process object, so it goes away with it when stop() resets
    // m_process.
    QObject::connect(m_process.get(), &QProcess::readyReadStandardError, m_process.get(),
                     [this] { m_stderr += m_process->readAllStandardError(); });
    m_process->start();
    // Up to 10 s to launch, then up to 30 s below for the ready line.
    if (!m_process->waitForStarted(10000))
        return failWith(QStringLiteral("devserver did not start"));
    QElapsedTimer timer;
    timer.start();
    QByteArray pending;
    while (timer.elapsed() < 30000) {
        // Each pass waits at most 200 ms for output, so a server that dies is noticed within about
        // that time instead of at the 30 s limit; a partial line with a running process just
        // loops.
        if (!m_process->canReadLine() && !m_process->waitForReadyRead(200)) {
            if (m_process->state() != QProcess::Running)
                return failWith(QStringLiteral("devserver exited early"));
            continue;
        }
        // Lines before "ready" may come in any order; a line matching no prefix is ignored.
        while (m_process->canReadLine()) {
            const QString line = QString::fromUtf8(m_process->readLine()).trimmed();
            if (line.startsWith(QLatin1String("listening on "))) {
                // mid(13) drops the 13-character "listening on " prefix; the 8 and 11 below are
                // the lengths of "api key " and "sentry dsn ".
                m_baseUrl = line.mid(13);
            } else if (line.startsWith(QLatin1String("api key "))) {
                m_apiKey = line.mid(8);
            } else if (line.startsWith(QLatin1String("sentry dsn "))) {
                m_sentryDsn = line.mid(11);
            } else if (line.startsWith(QLatin1String("demo user "))) {
                // "demo user u1 p1 r1" splits into five parts, of which 2, 3 and 4 are username,
                // password and role; a line with any other count is skipped.
                const QStringList parts = line.split(QLatin1Char(' '));
                if (parts.size() == 5)
                    m_demoUsers.append({parts[2], parts[3], parts[4]});
            } else if (line == QLatin1String("ready")) {
                // Returns at once on "ready", leaving any later output unread.
                return true;
            }
        }
    }
    return failWith(QStringLiteral("devserver did not become ready"));
}

qint64 DevServerFixture::processId() const {
    return m_process ? m_process->processId() : 0;
}

bool DevServerFixture::running() const {
    return m_process && m_process->state() == QProcess::Running;
}

void DevServerFixture::stop() {
    if (!m_process)
        return;
    // The process gets no chance to shut down; the wait lets it end before the QProcess is
    // destroyed.
    m_process->kill();
    m_process->waitForFinished(5000);
    m_process.reset();
}

DemoUser DevServerFixture::demoUser(const QString &username) const {
    for (const DemoUser &user : m_demoUsers)
        if (user.username == username)
            return user;
    // An unknown username gives a user of empty strings, which login() then posts as it is.
    return {};
}

QByteArray DevServerFixture::log() {
    // Takes any stderr still buffered before returning the total.
    if (m_process)
        m_stderr += m_process->readAllStandardError();
    return m_stderr;
}

HttpResult DevServerFixture::get(const QString &path, const QHash<QByteArray, QByteArray> &headers) {
    return send("GET", path, {}, {}, headers);
}

HttpResult DevServerFixture::send(const QByteArray &method, const QString &path, const QByteArray &body,
                                  const QByteArray &contentType, const QHash<QByteArray, QByteArray> &headers) {
    // A fresh manager per call; the local event loop below blocks the caller until the reply
    // finishes or 30 s pass, whichever comes first.
    QNetworkAccessManager manager;
    // The path is joined to the base URL as text, as in "/_test/requests".
    QNetworkRequest request(QUrl(m_baseUrl + path));
    if (!contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        request.setRawHeader(it.key(), it.value());
    // A HEAD sent as a custom verb would wait for the body its Content-Length announces.
    QNetworkReply *reply = method == "HEAD" ? manager.head(request) : manager.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // On timeout the loop quits with the reply unfinished, and the result holds whatever had
    // arrived.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    HttpResult result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = reply->readAll();
    // Lower-cased names let lookups ignore the server's casing; a repeated header keeps only its
    // last value.
    for (const auto &[name, value] : reply->rawHeaderPairs())
        result.headers.insert(name.toLower(), value);
    // A connection or transfer failure (codes below the HTTP ones), or no answer at all.
    const QNetworkReply::NetworkError error = reply->error();
    // For example a 404 gives ContentNotFoundError with status 404 and leaves networkError empty;
    // a refused connection has status 0 and sets it.
    if (error != QNetworkReply::NoError && (result.status == 0 || error < QNetworkReply::ContentAccessDenied))
        result.networkError = reply->errorString();
    reply->deleteLater();
    return result;
}

HttpResult DevServerFixture::postForm(const QString &path, const QList<QPair<QString, QString>> &fields) {
    QUrlQuery form;
    // Keys and values are percent-encoded first, so a "&" or "+" in a password reaches the server
    // as data, not as a separator.
    for (const auto &[key, value] : fields)
        form.addQueryItem(QString::fromLatin1(QUrl::toPercentEncoding(key)),
                          QString::fromLatin1(QUrl::toPercentEncoding(value)));
    return send("POST", path, form.toString(QUrl::FullyEncoded).toUtf8(), "application/x-www-form-urlencoded");
}

nlohmann::ordered_json DevServerFixture::loggedRequests(const QString &path) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    // No server, a body that is not JSON or no "requests" member all give an empty array rather
    // than an error.
    const auto log = get(QStringLiteral("/_test/requests")).json();
    if (!log.is_object() || !log.contains("requests"))
        return out;
    for (const auto &request : log["requests"])
        if (path.isEmpty() || request["path"] == path.toStdString())
            out.push_back(request);
    return out;
}

void DevServerFixture::clearRequestLog() {
    // Empty body with the default JSON content type; the answer is not checked.
    send("DELETE", QStringLiteral("/_test/requests"), {});
}

bool DevServerFixture::failChatCalls(const QString &pathPrefix, int count, int status) {
    // The server is told by a JSON body such as {"count":1,"status":500,"path_prefix":"/x"}; only
    // an HTTP 200 counts as accepted.
    const nlohmann::ordered_json body{{"count", count}, {"status", status}, {"path_prefix", pathPrefix.toStdString()}};
    return send("POST", QStringLiteral("/_test/chat/rest_failures"), QByteArray::fromStdString(body.dump())).status == 200;
}

bool DevServerFixture::faultFeedCalls(const QString &pathPrefix, int count, int status, int delayMs) {
    nlohmann::ordered_json body{{"count", count}, {"path_prefix", pathPrefix.toStdString()}, {"delay_ms", delayMs}};
    // The status key is sent only when nonzero, so 0 leaves it out of the body.
    if (status != 0)
        body["status"] = status;
    return send("POST", QStringLiteral("/_test/feeds/faults"), QByteArray::fromStdString(body.dump())).status == 200;
}

nlohmann::ordered_json DevServerFixture::login(const QString &username) {
    const DemoUser user = demoUser(username);
    // An empty player_id is always posted alongside the credentials.
    const HttpResult result = postForm(QStringLiteral("/api/v1/user/auth"),
                                       {{QStringLiteral("username"), user.username},
                                        {QStringLiteral("password"), user.password},
                                        {QStringLiteral("player_id"), QString()}});
    const auto body = result.json();
    // Null when the answer is not JSON or has no "user" member; callers test is_object().
    if (!body.is_object() || !body.contains("user"))
        return nullptr;
    return body["user"];
}
