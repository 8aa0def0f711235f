#include "paced_writer.h"

#include <QTcpSocket>
#include <QTimer>

namespace dev {

namespace {

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 404: return "Not Found";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Status";
    }
}

class PacedWriter : public QObject {
public:
    PacedWriter(QTcpSocket *socket, HttpResponse response)
        : QObject(socket), m_socket(socket), m_response(std::move(response)) {}

    void start() {
        const Delivery &d = m_response.delivery;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(m_response.status) + ' ' + reasonPhrase(m_response.status) + "\r\n";
        head += "Content-Type: " + m_response.contentType + "\r\n";
        if (d.chunked)
            head += "Transfer-Encoding: chunked\r\n";
        else
            head += "Content-Length: " + QByteArray::number(m_response.body.size()) + "\r\n";
        for (const auto &[name, value] : m_response.headers)
            head += name + ": " + value + "\r\n";
        m_socket->write(head + "\r\n");
        writeNext();
    }

private:
    void writeNext() {
        const Delivery &d = m_response.delivery;
        const qint64 size = m_response.body.size();
        const qint64 piece = d.pieceBytes > 0 ? d.pieceBytes : size;
        qint64 end = std::min(size, m_sent + piece);
        if (d.cutAfterBytes >= 0)
            end = std::min(end, d.cutAfterBytes);
        if (end > m_sent) {
            const QByteArray part = m_response.body.mid(m_sent, end - m_sent);
            m_socket->write(d.chunked ? QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n" : part);
            m_sent = end;
        }
        if (d.cutAfterBytes >= 0 && m_sent >= d.cutAfterBytes) {
            // What was written still goes out; then the peer sees the connection end early.
            m_socket->disconnectFromHost();
            deleteLater();
            return;
        }
        if (m_sent >= size) {
            if (d.chunked)
                m_socket->write("0\r\n\r\n");
            deleteLater();
            return;
        }
        QTimer::singleShot(d.pauseMs, this, [this] { writeNext(); });
    }

    QTcpSocket *m_socket;
    HttpResponse m_response;
    qint64 m_sent = 0;
};

}  // namespace

void writePaced(QTcpSocket *socket, HttpResponse response) {
    auto *writer = new PacedWriter(socket, std::move(response));
    writer->start();
}

}  // namespace dev
