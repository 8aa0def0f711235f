#pragma once
// A loopback HTTP server whose answers a test scripts per path: a status, a body sent with
// a length or in chunks, held part-way until the test releases it, or cut off part-way.
// It counts the requests of each path.

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

class ScriptedHttpServer : public QObject {
    Q_OBJECT
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        bool chunked = false;  // no length: the body comes in chunks
        qsizetype holdAt = -1;  // send this much of the body, then wait for release()
        qsizetype cutAt = -1;   // send this much of the body, then close the connection
    };

    bool listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
    QUrl url(const QString &pathAndQuery) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(pathAndQuery));
    }
    void answer(const QString &path, Answer answer) { m_answers.insert(path, std::move(answer)); }
    int requests(const QString &path) const { return m_requests.value(path); }
    int heldCount() const { return int(m_held.size()); }
    // Sends the rest of every held answer.
    void release() {
        for (const Held &held : std::exchange(m_held, {})) {
            if (held.socket)
                finish(held.socket, held.rest, held.chunked);
        }
    }

    ScriptedHttpServer() {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
            }
        });
    }

private:
    struct Held {
        QPointer<QTcpSocket> socket;
        QByteArray rest;
        bool chunked = false;
    };

    static QByteArray encoded(const QByteArray &part, bool chunked) {
        if (!chunked || part.isEmpty())
            return part;
        return QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n";
    }

    static void finish(QTcpSocket *socket, const QByteArray &rest, bool chunked) {
        socket->write(encoded(rest, chunked));
        if (chunked)
            socket->write("0\r\n\r\n");
        socket->disconnectFromHost();
    }

    void readRequest(QTcpSocket *socket) {
        QByteArray head = socket->property("head").toByteArray() + socket->readAll();
        socket->setProperty("head", head);
        if (!head.contains("\r\n\r\n") || socket->property("answered").toBool())
            return;
        socket->setProperty("answered", true);
        const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
        const QString path = QUrl(QString::fromLatin1(requestLine.value(1))).path();
        ++m_requests[path];
        const Answer a = m_answers.value(path, Answer{404, "no such file"});
        QByteArray response = "HTTP/1.1 " + QByteArray::number(a.status) + " Scripted\r\nConnection: close\r\n";
        response += a.chunked ? QByteArray("Transfer-Encoding: chunked\r\n")
                              : "Content-Length: " + QByteArray::number(a.body.size()) + "\r\n";
        response += "\r\n";
        const qsizetype first = a.holdAt >= 0 ? a.holdAt : a.cutAt >= 0 ? a.cutAt : a.body.size();
        socket->write(response + encoded(a.body.left(first), a.chunked));
        if (a.cutAt >= 0) {
            socket->disconnectFromHost();
        } else if (a.holdAt >= 0) {
            m_held << Held{socket, a.body.mid(first), a.chunked};
        } else {
            finish(socket, {}, a.chunked);
        }
    }

    QTcpServer m_server;
    QHash<QString, Answer> m_answers;
    QHash<QString, int> m_requests;
    QList<Held> m_held;
};
