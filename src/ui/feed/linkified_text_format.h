#pragma once
// The rich text of a timeline post: the service's text is never taken as HTML, so all of
// it is escaped; web addresses (http, https, and bare "www." ones) and e-mail addresses
// become links drawn in the link colour without underline. Line breaks and runs of blanks
// are kept as written.

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace linkified_text {

// `text` as rich text for a QML Text (textFormat: Text.RichText).
QString toRichText(const QString &text, const QColor &linkColor);
// What the member is told when `link` could not be opened.
QString launchFailure(const QString &link);
// Opens `link` through the program's URL opener: empty on success, else launchFailure.
QString open(const QString &link);

}  // namespace linkified_text

// The same functions for views.
class LinkifiedTextFormat : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QString toRichText(const QString &text, const QColor &linkColor) const {
        return linkified_text::toRichText(text, linkColor);
    }
    Q_INVOKABLE QString open(const QString &link) const { return linkified_text::open(link); }
};
