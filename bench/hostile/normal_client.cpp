/*
 * Keeps one signed-in demo user chatting in a fixed channel while the hostile input runs, and
 * tallies how the devserver answered it. The constructor wires the WebSocket handlers; setUp signs
 * in, makes the channel, opens the socket and pumps events until the channel is watched; start
 * then fires tick every interval. Each tick sends one message over REST, and its text waits in
 * m_awaitingEvent until the same text comes back as a message.new event. Both the POST reply and
 * the event call answered, so one message that goes well adds two to ok. take hands over the tally
 * gathered since the last call.
 */
#include "normal_client.h"

#include <QCoreApplication>
#include <QNetworkReply>
#include <QUrlQuery>

using Json = nlohmann::ordered_json;

namespace {
// Only the first five reasons are kept for the report; the counts go on past them.
constexpr int kFailuresKept = 5;
}

// Merging also respects the cap, so a total built from many kinds still holds at most five
// reasons.
void ChatStats::add(const ChatStats &other) {
    ok += other.ok;
    failed += other.failed;
    longestWaitMs = std::max(longestWaitMs, other.longestWaitMs);
    for (const QString &f : other.failures)
        if (failures.size() < kFailuresKept)
            failures << f;
}

NormalClient::NormalClient(DevServerFixture &server, int intervalMs, int limitMs)
    : m_server(server), m_intervalMs(intervalMs), m_limitMs(limitMs) {
    // Every time in this class is milliseconds on this one clock, started at construction.
    m_clock.start();
    connect(&m_ticker, &QTimer::timeout, this, &NormalClient::tick);
    connect(&m_socket, &QWebSocket::textMessageReceived, this, [this](const QString &text) {
        // Parsing with exceptions off means text that is not JSON cannot throw out of the handler.
        const Json event = Json::parse(text.toStdString(), nullptr, false);
        // An empty m_connectionId means the connection is not watched yet; it is cleared on each
        // disconnect, so the first event of a new connection starts a fresh watch.
        if (m_connectionId.isEmpty() && event.contains("connection_id")) {
            m_connectionId = QString::fromStdString(event["connection_id"].get<std::string>());
            watch();
        }
        if (event.value("type", std::string()) != "message.new")
            return;
        const QString sent = QString::fromStdString(event["message"].value("text", std::string()));
        // Texts are unique ("normal 0", "normal 1", …), so the text alone identifies the message
        // the event answers.
        if (const auto it = m_awaitingEvent.find(sent); it != m_awaitingEvent.end()) {
            answered(m_clock.elapsed() - it.value());
            m_awaitingEvent.erase(it);
        }
    });
    // A close that stop did not cause counts as a failure, and the socket reopens at once; with
    // m_watching false no message is sent until the new connection watches again.
    connect(&m_socket, &QWebSocket::disconnected, this, [this] {
        if (m_stopped)
            return;
        fail(QStringLiteral("WebSocket closed: %1 %2").arg(m_socket.closeCode()).arg(m_socket.closeReason()));
        m_connectionId.clear();
        m_watching = false;
        openSocket();
    });
}

bool NormalClient::setUp(QString *error) {
    const Json alice = m_server.login(QStringLiteral("alice"));
    const Json bob = m_server.login(QStringLiteral("bob"));
    // Both logins are checked before any of their fields are read.
    if (!alice.contains("cT") || !bob.contains("userId")) {
        *error = QStringLiteral("cannot sign the demo accounts in");
        return false;
    }
    m_userId = QString::number(alice["userId"].get<qint64>());
    m_token = QByteArray::fromStdString(alice["cT"].get<std::string>());
    const Json members = Json::array({m_userId.toStdString(), std::to_string(bob["userId"].get<qint64>())});
    const HttpResult made = m_server.send("POST", QStringLiteral("/channels/messaging/hostile/query?api_key=") + m_server.apiKey(),
                                          QByteArray::fromStdString(Json{{"data", {{"members", members}}}}.dump()),
                                          "application/json", {{"Authorization", m_token}});
    if (made.status != 201) {
        *error = QStringLiteral("cannot make the channel: ") + QString::fromUtf8(made.body);
        return false;
    }
    openSocket();
    QElapsedTimer waited;
    waited.start();
    // The watch flag is only set by the reply to the request that the socket's first event starts,
    // so this waits up to 10 s, handling events in slices of at most 50 ms.
    while (!m_watching && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (!m_watching) {
        *error = QStringLiteral("the WebSocket did not connect and watch");
        return false;
    }
    return true;
}

void NormalClient::openSocket() {
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("api_key"), m_server.apiKey());
    query.addQueryItem(QStringLiteral("authorization"), QString::fromLatin1(m_token));
    const std::string json = Json{{"user_id", m_userId.toStdString()}, {"user_details", {{"id", m_userId.toStdString()}}}}.dump();
    query.addQueryItem(QStringLiteral("json"), QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(json))));
    // The WebSocket address is the REST base with its scheme changed.
    const QString base = m_server.baseUrl().replace(QStringLiteral("http://"), QStringLiteral("ws://"));
    m_socket.open(QUrl(base + QStringLiteral("/connect?") + query.toString(QUrl::FullyEncoded)));
}

void NormalClient::watch() {
    // Events of the channel come to this connection once it watches the channel.
    QNetworkRequest request(QUrl(m_server.baseUrl() + QStringLiteral("/channels/messaging/hostile/query?api_key=%1&connection_id=%2")
                                                          .arg(m_server.apiKey(), m_connectionId)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    request.setRawHeader("Authorization", m_token);
    QNetworkReply *reply = m_network.post(request, QByteArray(R"({"watch": true, "state": true, "messages": {"limit": 1}})"));
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError)
            fail(QStringLiteral("cannot watch the channel: ") + reply->errorString());
        else
            m_watching = true;
    });
}

void NormalClient::start() {
    m_ticker.start(m_intervalMs);
}

void NormalClient::stop() {
    m_stopped = true;
    m_ticker.stop();
    m_socket.close();
}

void NormalClient::tick() {
    // The call still in flight and every event still awaited count toward the longest wait, so a
    // request that never returns still raises longestWaitMs at each tick.
    const qint64 now = m_clock.elapsed();
    if (m_sentAt >= 0)
        m_stats.longestWaitMs = std::max(m_stats.longestWaitMs, now - m_sentAt);
    for (auto it = m_awaitingEvent.begin(); it != m_awaitingEvent.end();) {
        m_stats.longestWaitMs = std::max(m_stats.longestWaitMs, now - it.value());
        // With a 3000 ms limit, a message sent at 1000 ms whose event never comes is failed at the
        // first tick after 4000 ms and dropped, so it is failed only once.
        if (now - it.value() > m_limitMs) {
            fail(QStringLiteral("no event for \"%1\" within %2 ms").arg(it.key()).arg(m_limitMs));
            it = m_awaitingEvent.erase(it);
        } else {
            ++it;
        }
    }
    // At most one REST call is in flight: the next message goes only after the last POST finished
    // and while the socket watches, so a slow devserver lowers the sending rate below one per
    // interval.
    if (m_sentAt < 0 && m_watching)
        sendMessage();
}

void NormalClient::sendMessage() {
    const QString text = QStringLiteral("normal %1").arg(m_next++);
    QNetworkRequest request(QUrl(m_server.baseUrl() + QStringLiteral("/channels/messaging/hostile/message?api_key=") + m_server.apiKey()));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    request.setRawHeader("Authorization", m_token);
    // With the default 3000 ms limit a send gives up after 12000 ms and finishes with an error,
    // which counts as a failure.
    request.setTransferTimeout(m_limitMs * 4);
    const Json body{{"message", {{"text", text.toStdString()}}}};
    m_sentAt = m_clock.elapsed();
    m_awaitingEvent.insert(text, m_sentAt);
    QNetworkReply *reply = m_network.post(request, QByteArray::fromStdString(body.dump()));
    connect(reply, &QNetworkReply::finished, this, [this, reply, text] {
        reply->deleteLater();
        // m_sentAt still belongs to this call, since no other call starts before this reply clears
        // it.
        const qint64 waited = m_clock.elapsed() - m_sentAt;
        m_sentAt = -1;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError || status / 100 != 2) {
            // A failed send will never produce its event, so the text stops being awaited and tick
            // does not fail it again.
            m_awaitingEvent.remove(text);
            fail(QStringLiteral("send answered %1 %2").arg(status).arg(reply->errorString()));
            return;
        }
        answered(waited);
    });
}

void NormalClient::answered(qint64 waitMs) {
    ++m_stats.ok;
    m_stats.longestWaitMs = std::max(m_stats.longestWaitMs, waitMs);
}

void NormalClient::fail(const QString &why) {
    ++m_stats.failed;
    if (m_stats.failures.size() < kFailuresKept)
        m_stats.failures << why;
}

ChatStats NormalClient::take() {
    // The tally is returned and reset to zero in one step, so nothing is counted twice across
    // kinds.
    return std::exchange(m_stats, ChatStats());
}
