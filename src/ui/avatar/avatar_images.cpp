#include "avatar_images.h"

#include "avatar_image_provider.h"
#include "avatar_painting.h"
#include "image_provider.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Base64url without padding yields only letters, digits, '-' and '_', so no '/' in the text can
// split the provider's path.
QString encoded(const QByteArray &bytes) {
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString providerUrl(const QString &path) {
    return QStringLiteral("image://%1/%2").arg(QLatin1String(AvatarImageProvider::kId), path);
}

}  // namespace

AvatarImages *AvatarImages::create(QQmlEngine *qmlEngine, QJSEngine *) {
    if (!qmlEngine->imageProvider(QLatin1String(AvatarImageProvider::kId))) {
        // The program's image cache when its engine has one.
        qmlEngine->addImageProvider(QLatin1String(AvatarImageProvider::kId),
                                    new AvatarImageProvider(platform::ImageProvider::cacheOf(qmlEngine)));
    }
    return new AvatarImages;
}

QString AvatarImages::pictureUrl(const QString &picture, double cornerRatio) const {
    if (picture.isEmpty())
        return {};
    // The ratio is sent as whole thousandths kept within 0..500: 0.5 gives 500, 0.1234 gives 123,
    // and 0.9 is cut to 500.
    const int permille = qBound(0, qRound(cornerRatio * 1000), 500);
    return providerUrl(QStringLiteral("picture/%1/%2").arg(permille).arg(encoded(picture.toUtf8())));
}

QString AvatarImages::groupUrl(const QVariantList &members, int logicalSize) const {
    QJsonArray list;
    // Only the first four members are sent; mid returns fewer, or none, for a shorter list.
    for (const QVariant &entry : members.mid(0, 4)) {
        const QVariantMap member = entry.toMap();
        list.append(QJsonArray{member.value(QStringLiteral("name")).toString(),
                               member.value(QStringLiteral("id")).toString(),
                               member.value(QStringLiteral("image")).toString()});
    }
    const QByteArray json = QJsonDocument(list).toJson(QJsonDocument::Compact);
    // A size under 1 is sent as 1.
    return providerUrl(QStringLiteral("group/%1/%2").arg(qMax(1, logicalSize)).arg(encoded(json)));
}

QColor AvatarImages::colourFor(const QString &key) const {
    return avatar::colourFor(key);
}

QString AvatarImages::initials(const QString &text) const {
    return avatar::initials(text);
}
