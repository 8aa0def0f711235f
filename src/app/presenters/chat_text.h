#pragma once
// Texts that list rows show of a single message, for views that hold a message rather
// than a channel (search results): the preview with a highlighted search text, the
// result's title and the list date. A QML singleton of Korvi.App:
//
//   preview: ChatText.preview(model.message, searchText, Material.accentColor)

#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QQmlEngine>
#include <QVariant>
#include <QVariantMap>

class ChatText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // Escaped styled text of the message's preview, `highlight` in `accent`.
    Q_INVOKABLE QString preview(const QVariant &message, const QString &highlight, const QColor &accent) const;
    Q_INVOKABLE QString plainPreview(const QVariant &message, const QString &highlight) const;
    // "Ann in Book Club", or the author alone when the channel has no name.
    Q_INVOKABLE QString searchResultTitle(const QVariant &message, const QString &channelName) const;
    Q_INVOKABLE QString listDate(const QDateTime &at) const;
    // "Ann<ann@example.org>" when the custom data holds an "email" text, else the name.
    Q_INVOKABLE QString nameWithEmail(const QString &name, const QVariantMap &extraData) const;
};
