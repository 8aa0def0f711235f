/*
 * Writes an HTTP answer onto a socket in timed pieces, with optional chunked coding and an early
 * cut. writePaced creates a PacedWriter parented to the socket, so it is destroyed along with the
 * socket. start writes the head and the first piece; each writeNext schedules the next after
 * pauseMs until the body or the cut is reached, then the writer deletes itself.
 */
#include "paced_writer.h"

#include <QTcpSocket>
#include <QTimer>

namespace dev {

namespace {

class PacedWriter : public QObject {
public:
    PacedWriter(QTcpSocket *socket, HttpResponse response)
        : QObject(socket), m_socket(socket), m_response(std::move(response)) {}

    void start() {
        const Delivery &d = m_response.delivery;
        m_socket->write(responseHead(m_response, d.chunked, false));
        writeNext();
    }

private:
    void writeNext() {
        const Delivery &d = m_response.delivery;
        const qint64 size = m_response.body.size();
        // A pieceBytes of 0 or less sends the whole body at once. With a 10-byte body, pieces of 4
        // and cutAfterBytes 6: 4 bytes, then 2, then disconnect.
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
