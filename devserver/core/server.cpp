#include "server.h"

#include <QTimer>

#include "paced_writer.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace dev {

namespace {

QByteArray methodName(QHttpServerRequest::Method method) {
    switch (method) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    default: return "UNKNOWN";
    }
}

HttpRequest toRequest(const QHttpServerRequest &in) {
    HttpRequest out;
    out.method = methodName(in.method());
    out.path = in.url().path();
    out.query = in.query();
    for (const auto &[name, value] : in.headers())
        out.headers.insert(name.toLower(), value);
    out.body = in.body();
    return out;
}

}  // namespace

Server::Server(QObject *parent) : QAbstractHttpServer(parent) {
    connect(this, &QAbstractHttpServer::newWebSocketConnection, this, &Server::onNewWebSocket);
}

quint16 Server::listenLoopback(quint16 port) {
    m_port = listen(QHostAddress::LocalHost, port);
    return m_port;
}

QString Server::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

void Server::route(const QByteArray &method, const QString &pattern, Handler handler) {
    routeAsync(method, pattern, [handler = std::move(handler)](const HttpRequest &req, Reply reply) {
        reply(handler(req));
    });
}

void Server::routeAsync(const QByteArray &method, const QString &pattern, AsyncHandler handler) {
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
    for (const auto &entry : m_errorShapers)
        if (path.startsWith(entry.first) && (!best || entry.first.size() > best->first.size()))
            best = &entry;
    if (best)
        return best->second(status, message);
    return HttpResponse::json(status, Json{{"error", message.toStdString()}});
}

bool Server::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) {
    // Qt 6.4 upgrades a WebSocket request only when this handler claims it; the base class
    // then hands the socket to onNewWebSocket.
    if (request.value("upgrade").toLower() == "websocket")
        return true;

    // Answers go out in several writes; without this, Nagle's algorithm and the peer's
    // delayed acknowledgement hold each answer back for tens of milliseconds.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    HttpRequest req = toRequest(request);
    QPointer<QTcpSocket> guard(socket);
    auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
    // HEAD is answered by the GET route, with the headers of its answer and no body.
    const bool headOnly = req.method == "HEAD";
    Reply reply = [responder, guard, headOnly](HttpResponse response) {
        if (!guard)
            return;
        if (!headOnly && !response.delivery.plain()) {
            writePaced(guard, std::move(response));
            return;
        }
        const auto status = static_cast<QHttpServerResponder::StatusCode>(response.status);
        responder->writeStatusLine(status);
        responder->writeHeader("Content-Type", response.contentType);
        responder->writeHeader("Content-Length", QByteArray::number(response.body.size()));
        for (const auto &[name, value] : response.headers)
            responder->writeHeader(name, value);
        responder->writeBody(headOnly ? QByteArray() : response.body);
    };

    for (const auto &hold : m_holds) {
        if (const int ms = hold(req); ms > 0) {
            reply = [this, ms, send = std::move(reply)](HttpResponse response) {
                auto held = std::make_shared<HttpResponse>(std::move(response));
                QTimer::singleShot(ms, this, [send, held] { send(std::move(*held)); });
            };
            break;
        }
    }
    if (req.body.size() > m_maxBodyBytes) {
        reply(shapeError(req.path, 413, QStringLiteral("request body is too large")));
        return true;
    }
    for (const auto &filter : m_filters) {
        if (auto answer = filter(req)) {
            reply(std::move(*answer));
            return true;
        }
    }
    const std::function<void()> proceed = [this, req, reply] { dispatch(req, reply); };
    for (const auto &interceptor : m_interceptors)
        if (interceptor(req, reply, proceed))
            return true;
    dispatch(std::move(req), reply);
    return true;
}

void Server::dispatch(HttpRequest req, const Reply &reply) {
    const bool headOnly = req.method == "HEAD";
    bool pathKnown = false;
    for (const auto &route : m_routes) {
        const auto match = route.pattern.match(req.path);
        if (!match.hasMatch())
            continue;
        pathKnown = true;
        if (route.method != req.method && !(headOnly && route.method == "GET"))
            continue;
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

void Server::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) {
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}

void Server::onNewWebSocket() {
    while (hasPendingWebSocketConnections()) {
        std::unique_ptr<QWebSocket> socket = nextPendingWebSocketConnection();
        if (!socket)
            continue;
        const QString path = socket->requestUrl().path();
        bool handled = false;
        for (const auto &[prefix, handler] : m_webSockets) {
            if (path == prefix) {
                handler(std::move(socket));
                handled = true;
                break;
            }
        }
        if (!handled) {
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("no such endpoint"));
            socket.release()->deleteLater();
        }
    }
}

}  // namespace dev
