#pragma once
// A small HTTP server on loopback for the image cache's tests: answers each path with
// what the test set, records every request, and can hold a request unanswered to show
// that the client gives up on it.

#include <QHash>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

class ImageHttpFixture : public QObject {
    Q_OBJECT
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        bool hold = false;  // never answer; keep the connection open
    };

    QHash<QString, Answer> answers;  // by path, without the query
    QStringList requests;            // request targets (path and query) in order
    int closedHeld = 0;              // held requests the client closed

    bool listen() {
        connect(&m_server, &QTcpServer::newConnection, this, &ImageHttpFixture::accept);
        return m_server.listen(QHostAddress::LocalHost);
    }
    QUrl url(const QString &pathAndQuery) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(pathAndQuery));
    }
    int requestsFor(const QString &path) const {
        int n = 0;
        for (const QString &target : requests)
            n += target.section(QLatin1Char('?'), 0, 0) == path;
        return n;
    }

signals:
    void requested();

private:
    void accept() {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }
    void read(QTcpSocket *socket) {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        const QString target = QString::fromLatin1(buffer.left(buffer.indexOf("\r\n")).split(' ').value(1));
        m_buffers.remove(socket);
        requests << target;
        const Answer answer = answers.value(target.section(QLatin1Char('?'), 0, 0), Answer{404, "missing"});
        emit requested();
        if (answer.hold) {
            connect(socket, &QTcpSocket::disconnected, this, [this] { ++closedHeld; });
            return;
        }
        socket->write("HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\nContent-Length: " +
                      QByteArray::number(answer.body.size()) + "\r\nConnection: close\r\n\r\n" + answer.body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};
