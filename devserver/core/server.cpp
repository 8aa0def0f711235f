/*
 * Accepts loopback TCP connections, wraps each in an HttpConnection, and runs every parsed request
 * through answer holds, filters, interceptors and then the route table. A periodic timer asks live
 * connections to check their deadlines; upgraded sockets go to a QWebSocketServer and are routed
 * by exact path. Limits must be set before listenLoopback, which also derives the connection cap
 * from the open-file limit. Refusals, unmatched routes and throwing handlers all answer through
 * shapeError, so each path prefix answers in its own service's shape.
 */
#include "server.h"

#include "http_connection.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace dev {

namespace {

// Raises the process's limit on open files as far as allowed; returns the limit, or -1
// when the system does not say.
qint64 raiseOpenFileLimit() {
#ifdef Q_OS_UNIX
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return -1;
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
        // Read back, since setrlimit may have been refused and the soft limit left as it was.
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    return limit.rlim_cur == RLIM_INFINITY ? -1 : qint64(limit.rlim_cur);
#else
    return -1;
#endif
}

// Files kept for everything but HTTP connections: the store, WebSockets, pictures.
constexpr qint64 kFilesKeptAside = 512;

}  // namespace

Server::Server(QObject *parent)
    : QObject(parent), m_webSocketServer(QStringLiteral("korvi-devserver"), QWebSocketServer::NonSecureMode) {
    connect(&m_webSocketServer, &QWebSocketServer::newConnection, this, &Server::onNewWebSocket);
    connect(&m_deadlines, &QTimer::timeout, this, &Server::checkDeadlines);
}

quint16 Server::listenLoopback(quint16 port) {
    const qint64 files = raiseOpenFileLimit();
    if (files > 0)
        m_limits.maxConnections = std::clamp<qint64>(files - kFilesKeptAside, 16, m_limits.maxConnections);
    m_tcp = new QTcpServer(this);
    // A burst of connections waits in the kernel instead of being dropped and retried.
    m_tcp->setListenBacklogSize(1024);
    if (!m_tcp->listen(QHostAddress::LocalHost, port)) {
        qWarning("devserver: cannot listen: %s", qPrintable(m_tcp->errorString()));
        return 0;
    }
    connect(m_tcp, &QTcpServer::newConnection, this, &Server::acceptConnections);
    m_port = m_tcp->serverPort();
    // Checked about four times per timeout, every 50 to 500 ms: a 10000 ms timeout ticks every 500
    // ms, a 120 ms one every 50 ms.
    m_deadlines.start(std::clamp<qint64>(m_limits.requestTimeoutMs / 4, 50, 500));
    return m_port;
}

QString Server::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

void Server::acceptConnections() {
    while (QTcpSocket *socket = m_tcp->nextPendingConnection()) {
        // At the limit, the connection idle longest makes room; with none idle, the
        // newcomer is told to come back later.
        bool full = m_connections.size() >= m_limits.maxConnections;
        if (full) {
            HttpConnection *idlest = nullptr;
            for (HttpConnection *c : std::as_const(m_connections))
                if (c->idle() && (!idlest || c->lastActivityMs() < idlest->lastActivityMs()))
                    idlest = c;
            if (idlest) {
                idlest->abort();
                full = false;
            }
        }
        HttpConnection::Hooks hooks;
        hooks.request = [this](HttpRequest request, HttpConnection *connection) {
            handleRequest(std::move(request), connection);
        };
        hooks.refusal = [this](const QString &path, int status, const QString &reason) {
            return shapeError(path, status, reason);
        };
        hooks.upgrade = [this](QTcpSocket *upgraded) {
            upgraded->setParent(m_tcp);
            m_webSocketServer.handleConnection(upgraded);
            // Its request is already in the buffer: read it now.
            emit upgraded->readyRead();
        };
        auto *connection = new HttpConnection(socket, m_limits, hooks, this);
        m_connections.insert(connection);
        connect(connection, &HttpConnection::finished, this, [this, connection] { m_connections.remove(connection); });
        // A refused newcomer is still created and tracked, so its 503 goes out through the same
        // connection code and it leaves the set on finished.
        if (full)
            connection->refuse(503, QStringLiteral("too many connections"));
    }
}

void Server::checkDeadlines() {
    const qint64 now = HttpConnection::clockMs();
    // A connection may finish (and leave the set) while the deadlines are checked.
    const QList<HttpConnection *> connections = m_connections.values();
    // QPointer makes a connection deleted during the loop read as null instead of dangling.
    for (const QPointer<HttpConnection> c : connections)
        if (c)
            c->checkDeadline(now);
}

void Server::route(const QByteArray &method, const QString &pattern, Handler handler) {
    // Adapts a synchronous handler: its answer is replied at once.
    routeAsync(method, pattern, [handler = std::move(handler)](const HttpRequest &req, Reply reply) {
        reply(handler(req));
    });
}

void Server::routeAsync(const QByteArray &method, const QString &pattern, AsyncHandler handler) {
    // Anchored, so feed/([^/]+) matches feed/a but not feed/a/b. Routes are tried in the order
    // they were added.
    m_routes.push_back({method, QRegularExpression(QRegularExpression::anchoredPattern(pattern)),
                        std::move(handler)});
}

void Server::webSocket(const QString &path, WebSocketHandler handler) {
    m_webSockets.emplace_back(path, std::move(handler));
}

void Server::addFilter(RequestFilter filter) {
    m_filters.push_back(std::move(filter));
}

void Server::addInterceptor(RequestInterceptor interceptor) {
    m_interceptors.push_back(std::move(interceptor));
}

void Server::addAnswerHold(AnswerHold hold) {
    m_holds.push_back(std::move(hold));
}

void Server::setErrorShaper(const QString &pathPrefix, ErrorShaper shaper) {
    m_errorShapers.emplace_back(pathPrefix, std::move(shaper));
}

HttpResponse Server::shapeError(const QString &path, int status, const QString &message) const {
    const std::pair<QString, ErrorShaper> *best = nullptr;
    // The longest matching prefix wins: for /feed/x, a shaper on /feed/ beats one on /. Without
    // any match the answer is {"error": message}.
    for (const auto &entry : m_errorShapers)
        if (path.startsWith(entry.first) && (!best || entry.first.size() > best->first.size()))
            best = &entry;
    if (best)
        return best->second(status, message);
    return HttpResponse::json(status, Json{{"error", message.toStdString()}});
}

void Server::handleRequest(HttpRequest req, HttpConnection *connection) {
    // HEAD is answered by the GET route, with the headers of its answer and no body.
    const bool headOnly = req.method == "HEAD";
    // If the connection is gone by the time an answer arrives, the answer is dropped.
    Reply reply = [guard = QPointer<HttpConnection>(connection), headOnly](HttpResponse response) {
        if (guard)
            guard->respond(std::move(response), headOnly);
    };

    // Only the first hold asking for a delay applies. It wraps the reply, so filters, interceptors
    // and routes all answer through the delayed one.
    for (const auto &hold : m_holds) {
        if (const int ms = hold(req); ms > 0) {
            reply = [this, ms, send = std::move(reply)](HttpResponse response) {
                // Kept in a shared_ptr because the timer's lambda must be copyable; the answer is
                // moved out once, when the timer fires.
                auto held = std::make_shared<HttpResponse>(std::move(response));
                QTimer::singleShot(ms, this, [send, held] { send(std::move(*held)); });
            };
            break;
        }
    }
    // The first filter that returns an answer ends the request: later filters, interceptors and
    // routes are skipped.
    for (const auto &filter : m_filters) {
        if (auto answer = filter(req)) {
            reply(std::move(*answer));
            return;
        }
    }
    // proceed holds its own copies of the request and the reply, so an interceptor may call it
    // after this function has returned.
    const std::function<void()> proceed = [this, req, reply] { dispatch(req, reply); };
    for (const auto &interceptor : m_interceptors)
        if (interceptor(req, reply, proceed))
            return;
    dispatch(std::move(req), reply);
}

void Server::dispatch(HttpRequest req, const Reply &reply) {
    const bool headOnly = req.method == "HEAD";
    bool pathKnown = false;
    for (const auto &route : m_routes) {
        const auto match = route.pattern.match(req.path);
        if (!match.hasMatch())
            continue;
        pathKnown = true;
        // A path matched by some route but not for this method ends in 405 rather than 404 if no
        // later route fits.
        if (route.method != req.method && !(headOnly && route.method == "GET"))
            continue;
        // Group 0, the whole path, is left out: captures start at the first group.
        req.captures = match.capturedTexts().mid(1);
        try {
            route.handler(req, reply);
        } catch (const std::exception &e) {
            qWarning("devserver: %s %s failed: %s", req.method.constData(),
                     qPrintable(req.path), e.what());
            reply(shapeError(req.path, 500, QString::fromUtf8(e.what())));
        }
        return;
    }
    reply(shapeError(req.path, pathKnown ? 405 : 404,
                     pathKnown ? QStringLiteral("method not allowed")
                               : QStringLiteral("no such endpoint")));
}

void Server::onNewWebSocket() {
    while (m_webSocketServer.hasPendingConnections()) {
        std::unique_ptr<QWebSocket> socket(m_webSocketServer.nextPendingConnection());
        if (!socket)
            continue;
        // Larger frames and messages close the socket with 1009; malformed frames with 1002.
        socket->setMaxAllowedIncomingFrameSize(quint64(m_limits.maxWebSocketMessageBytes));
        socket->setMaxAllowedIncomingMessageSize(quint64(m_limits.maxWebSocketMessageBytes));
        const QString path = socket->requestUrl().path();
        bool handled = false;
        for (const auto &[prefix, handler] : m_webSockets) {
            // Paths are compared for equality, not as prefixes.
            if (path == prefix) {
                handler(std::move(socket));
                handled = true;
                break;
            }
        }
        if (!handled) {
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("no such endpoint"));
            // Released from the unique_ptr and deleted later by the event loop instead of at the
            // end of this iteration.
            socket.release()->deleteLater();
        }
    }
}

}  // namespace dev
