#pragma once
// Rules for names of files the program writes or opens: a safe local name from a name
// someone else chose (an attachment title, a URL segment), the extension a downloaded copy
// needs for a preview, and the MIME type a name stands for.

#include <QString>
#include <QUrl>

namespace platform {

// The longest name, in UTF-8 bytes, that the common file systems accept.
inline constexpr int kMaxFileNameBytes = 255;

// A name that creates a file inside the folder it is meant for, on Linux and Windows:
// only the last path component; no control, bidirectional-override or Windows-forbidden
// characters (<>:"/\|?*); no Windows device name (CON, NUL, COM1..., also with an
// extension), which gets a leading "_"; no trailing dots or blanks; at most `maxBytes`
// UTF-8 bytes, cut in the stem so the extension stays. "file" when nothing is left.
QString safeFileName(const QString &name, int maxBytes = kMaxFileNameBytes);

// The extension of the URL path's last segment (after its last "."), when it is 1 to 10
// letters or digits; empty otherwise. The query and fragment do not count.
QString urlPathExtension(const QUrl &url);

// Where a downloaded copy at `filePath` has to be copied so that its name carries the
// URL's extension, which preview engines go by: the same folder, the file name's own
// extension replaced (or the URL's added when the name has none). Empty when no copy is
// needed: the URL has no usable extension, or the name already ends in it (any case).
QString pathWithUrlExtension(const QString &filePath, const QUrl &url);

// The MIME type, in lower case, that the extension of `name` stands for; when it stands
// for none, the one of the last "/"-separated segment of `path`. Empty when neither tells.
// The file itself is never read.
QString mimeTypeForName(const QString &name, const QString &path = {});

}  // namespace platform
