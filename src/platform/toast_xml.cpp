/*
 * Builds the toast XML as one string. It holds a launch attribute, an optional display timestamp,
 * title and body texts, and an optional circular image. Every interpolated value passes through
 * `escapeXmlText` first.
 */
#include "toast_xml.h"

#include "xml_text.h"

#include <QUrl>

namespace platform {

QString toastTimestamp(const QDateTime &time) {
    // For example, 14:05:09.750 at +02:00 gives "…T12:05:09Z"; the format drops the milliseconds.
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
}

QString toastXml(const ToastContent &toast) {
    QString xml = QStringLiteral("<toast launch=\"%1\"").arg(escapeXmlText(toast.launch));
    if (toast.time.isValid())
        xml += QStringLiteral(" displayTimestamp=\"%1\"").arg(toastTimestamp(toast.time));
    xml += QStringLiteral("><visual><binding template=\"ToastGeneric\"><text>%1</text><text>%2</text>")
               .arg(escapeXmlText(toast.title), escapeXmlText(toast.body));
    if (!toast.imagePath.isEmpty())
        xml += QStringLiteral("<image placement=\"appLogoOverride\" hint-crop=\"circle\" src=\"%1\"/>")
                   .arg(escapeXmlText(QUrl::fromLocalFile(toast.imagePath).toString(QUrl::FullyEncoded)));
    xml += QStringLiteral("</binding></visual></toast>");
    return xml;
}

}  // namespace platform
