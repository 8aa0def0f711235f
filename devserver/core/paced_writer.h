#pragma once
// Writes an answer whose delivery is not plain (pieces with pauses, chunked coding, a cut
// connection) straight onto its socket, since the HTTP library only writes whole bodies.

#include "http.h"

class QTcpSocket;

namespace dev {

// Starts writing `response` on `socket`; the writing lives as long as the socket and
// stops when the peer goes away.
void writePaced(QTcpSocket *socket, HttpResponse response);

}  // namespace dev
