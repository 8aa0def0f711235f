/*
 * Turns names chosen elsewhere into local file names. The steps are: keep the last path component,
 * drop refused characters, trim, prefix Windows device names, then cut to a UTF-8 byte limit while
 * keeping the extension. The URL helpers share one extension rule (a dot after the first
 * character) to decide when a downloaded copy needs another name. mimeTypeForName asks
 * QMimeDatabase by extension only.
 */
#include "file_name_rules.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace platform {

namespace {

// Marks that reorder how a name is drawn, so "\u202Egnp.exe" reads as "exe.png".
bool isBidiControl(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Refuses C0 controls, DEL and the C1 range. The forbidden set is checked only for ASCII, so the
// char16_t cast cannot truncate.
bool isRefused(char32_t c) {
    static const QString forbidden = QStringLiteral("<>:\"/\\|?*");
    const bool control = c < 0x20 || (c >= 0x7F && c < 0xA0);
    return control || isBidiControl(c) || (c < 0x80 && forbidden.contains(QChar(char16_t(c))));
}

// Windows opens the device instead of a file for these, whatever follows the first ".".
bool isDeviceName(const QString &name) {
    // The stem before the first dot, with trailing blanks removed, is matched, so "nul .txt" gives
    // "nul" and is refused. "COM10" and "CONSOLE" pass.
    static const QRegularExpression device(QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])$"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QString stem = name.section(QLatin1Char('.'), 0, 0);
    QStringView trimmed(stem);
    while (!trimmed.isEmpty() && trimmed.back().isSpace())
        trimmed.chop(1);
    return device.match(trimmed).hasMatch();
}

// Strips leading blanks but trailing dots and blanks, so "..." becomes empty.
QString trimmedName(QString name) {
    qsizetype start = 0;
    while (start < name.size() && name.at(start).isSpace())
        ++start;
    qsizetype end = name.size();
    while (end > start && (name.at(end - 1).isSpace() || name.at(end - 1) == QLatin1Char('.')))
        --end;
    return name.mid(start, end - start);
}

// The first code points of `text` that fit in `bytes` UTF-8 bytes.
QString leadingBytes(const QString &text, qsizetype bytes) {
    QString out;
    qsizetype used = 0;
    for (const char32_t c : text.toUcs4()) {
        // These are the UTF-8 lengths of one code point; the cut always falls between whole code
        // points.
        const qsizetype size = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        if (used + size > bytes)
            break;
        used += size;
        out += QString::fromUcs4(&c, 1);
    }
    return out;
}

// With maxBytes 10, "abcdefghijkl.pdf" (16 bytes) keeps ".pdf", because 4 is at most min(32, 5).
// The stem is cut to 6 bytes, giving "abcdef.pdf". An extension over that limit is treated as part
// of the name and cut with it.
QString shortened(const QString &name, int maxBytes) {
    if (name.toUtf8().size() <= maxBytes)
        return name;
    // Keep a sensible extension; an overlong "extension" is just part of the name.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    QString extension = dot > 0 ? name.mid(dot) : QString();
    if (extension.toUtf8().size() > std::min(32, maxBytes / 2))
        extension.clear();
    const QString stem = extension.isEmpty() ? name : name.left(dot);
    return leadingBytes(stem, maxBytes - extension.toUtf8().size()) + extension;
}

// The part after the last "." of a name, unless the dot starts it (a hidden name).
QString extensionOf(const QString &name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.mid(dot + 1) : QString();
}

}  // namespace

QString safeFileName(const QString &name, int maxBytes) {
    // lastIndexOf gives -1 when there is no separator, so mid(0) keeps the whole name.
    const qsizetype separator = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    QString kept;
    for (const char32_t c : name.mid(separator + 1).toUcs4()) {
        if (!isRefused(c))
            kept += QString::fromUcs4(&c, 1);
    }
    kept = trimmedName(kept);
    if (isDeviceName(kept))
        kept.prepend(QLatin1Char('_'));
    // Trimmed again because cutting the stem can leave a trailing dot or blank.
    kept = trimmedName(shortened(kept, maxBytes));
    return kept.isEmpty() ? QStringLiteral("file") : kept;
}

QString urlPathExtension(const QUrl &url) {
    static const QRegularExpression usable(QStringLiteral("^[A-Za-z0-9]{1,10}$"));
    const QString extension = extensionOf(url.path().section(QLatin1Char('/'), -1));
    return usable.match(extension).hasMatch() ? extension : QString();
}

QString pathWithUrlExtension(const QString &filePath, const QUrl &url) {
    const QString wanted = urlPathExtension(url);
    const QString name = QFileInfo(filePath).fileName();
    const QString own = extensionOf(name);
    if (wanted.isEmpty() || name.isEmpty() || own.compare(wanted, Qt::CaseInsensitive) == 0)
        return {};
    // "/d/report.bin" with a URL ending in ".pdf" gives "/d/report.pdf". "/d/report" gives the
    // same path, because the extension is added.
    const QString stem = own.isEmpty() ? name : name.left(name.size() - own.size() - 1);
    const QString folder = filePath.left(filePath.size() - name.size());
    return folder + safeFileName(stem + QLatin1Char('.') + wanted);
}

QString mimeTypeForName(const QString &name, const QString &path) {
    static const QMimeDatabase mimes;
    auto byExtension = [](const QString &fileName) {
        if (fileName.isEmpty())
            return QString();
        const QMimeType mime = mimes.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
        return mime.isDefault() ? QString() : mime.name().toLower();
    };
    const QString fromName = byExtension(name);
    // The path is consulted only when the name's extension gives no non-default type.
    return fromName.isEmpty() ? byExtension(path.section(QLatin1Char('/'), -1)) : fromName;
}

}  // namespace platform
