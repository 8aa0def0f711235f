#pragma once
// Headers of multipart/form-data parts (RFC 7578).

#include <QByteArray>
#include <QString>

namespace chatkit {

// The Content-Disposition value of a form field that carries a file. Every byte is
// printable ASCII, whatever the name holds: `filename` is the name with CR, LF, '"', '%',
// '\' and every non-ASCII byte of its UTF-8 percent-encoded (as browsers send it), and
// `filename*` is the exact name in UTF-8 by RFC 5987, for servers that read it.
QByteArray formDataDisposition(const QString &fieldName, const QString &fileName);

}  // namespace chatkit
