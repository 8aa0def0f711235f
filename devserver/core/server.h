#pragma once
// The devserver's HTTP and WebSocket front: one loopback port, routes by method and path
// pattern, WebSocket upgrades by path, and request filters (used for fault injection).

#include "http.h"
#include "http_limits.h"

#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTcpServer;

namespace dev {

// Sends the answer of a request; may be called later than the handler returns (once).
using Reply = std::function<void(HttpResponse)>;
using Handler = std::function<HttpResponse(const HttpRequest &)>;
using AsyncHandler = std::function<void(const HttpRequest &, Reply)>;
// Returns an answer to short-circuit the request, or nothing to let it through.
using RequestFilter = std::function<std::optional<HttpResponse>(const HttpRequest &)>;
// Takes a request over after the filters let it through: answers it through the reply
// (now or later), or lets it go on later by calling `proceed`; false lets it through now.
using RequestInterceptor = std::function<bool(const HttpRequest &, const Reply &, const std::function<void()> &proceed)>;
using WebSocketHandler = std::function<void(std::unique_ptr<QWebSocket>)>;
// How long to hold a request's answer after its handler ran, in milliseconds; 0 sends it
// at once (fault injection: the work is done, the answer late or never read).
using AnswerHold = std::function<int(const HttpRequest &)>;

class HttpConnection;

class Server : public QObject {
    Q_OBJECT
public:
    explicit Server(QObject *parent = nullptr);

    // What a client may send before it is refused; set before listening.
    void setLimits(const HttpLimits &limits) { m_limits = limits; }
    const HttpLimits &limits() const { return m_limits; }
    // Listens on 127.0.0.1 only; port 0 picks a free one. Returns the port or 0.
    quint16 listenLoopback(quint16 port);
    QString baseUrl() const;

    // pattern is a regular expression over the whole path; its groups become captures.
    // A GET route also answers HEAD, with the same headers and no body.
    void route(const QByteArray &method, const QString &pattern, Handler handler);
    void routeAsync(const QByteArray &method, const QString &pattern, AsyncHandler handler);
    void webSocket(const QString &path, WebSocketHandler handler);
    void addFilter(RequestFilter filter);
    void addInterceptor(RequestInterceptor interceptor);
    void addAnswerHold(AnswerHold hold);

    // Answer given when a request is refused (too large, malformed, too slow) or no route
    // matches; modules that own a path prefix install their service's error shape here.
    using ErrorShaper = std::function<HttpResponse(int status, const QString &message)>;
    void setErrorShaper(const QString &pathPrefix, ErrorShaper shaper);

private:
    struct Route {
        QByteArray method;
        QRegularExpression pattern;
        AsyncHandler handler;
    };
    void acceptConnections();
    void handleRequest(HttpRequest req, HttpConnection *connection);
    void onNewWebSocket();
    void checkDeadlines();
    void dispatch(HttpRequest request, const Reply &reply);
    HttpResponse shapeError(const QString &path, int status, const QString &message) const;

    quint16 m_port = 0;
    HttpLimits m_limits;
    QTcpServer *m_tcp = nullptr;
    QWebSocketServer m_webSocketServer;
    QSet<HttpConnection *> m_connections;
    QTimer m_deadlines;
    std::vector<Route> m_routes;
    std::vector<RequestFilter> m_filters;
    std::vector<AnswerHold> m_holds;
    std::vector<RequestInterceptor> m_interceptors;
    std::vector<std::pair<QString, WebSocketHandler>> m_webSockets;
    std::vector<std::pair<QString, ErrorShaper>> m_errorShapers;
};

}  // namespace dev
