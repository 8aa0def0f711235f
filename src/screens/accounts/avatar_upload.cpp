/*
 * Runs the avatar change as one coroutine. It gets the token from the stored user record, a file
 * from the dialogs, a background re-encoding, an upload address from the account server, then the
 * upload and its confirmation. Each failed step returns at once with only the error code set.
 */
#include "avatar_upload.h"

#include "auth_service.h"
#include "avatar_address.h"
#include "avatar_image.h"
#include "dialogs/dialogs.h"
#include "scope.h"
#include "secure_store.h"
#include "user.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace {
// Larger files are refused before they are read: no avatar needs them.
constexpr qint64 kMaxPickedBytes = 64ll << 20;
}

namespace {
AvatarUpload failedUpload(const QString &err) {
    AvatarUpload result;
    result.err = err;
    return result;
}
}  // namespace

QString avatarFileType(const QString &fileName) {
    // For example, "me.photo.png" gives "png" and "photo" gives "photo".
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? fileName : fileName.mid(dot + 1);
}

QCoro::Task<AvatarUpload> selectImg(Scope *scope, const account::AuthService &auth) {
    const std::optional<QString> stored = co_await scope->secureStore()->read(QStringLiteral("user"));
    if (!stored || stored->isEmpty())
        co_return failedUpload(QStringLiteral("noAuth"));
    // A record without a token goes on with an empty one.
    const QString token = account::User::fromJsonString(*stored).token.value_or(QString());

    const QString path = co_await scope->dialogs()->pickFile(Dialogs::FileKind::Avatar);
    if (path.isEmpty())
        co_return failedUpload(QStringLiteral("noSelect"));
    const QString name = QFileInfo(path).fileName();
    const QString type = avatarFileType(name);

    QByteArray image;
    try {
        QFile file(path);
        // kMaxPickedBytes is 64 MiB (67,108,864 bytes), and the size is checked before opening, so
        // a larger file is never read.
        if (file.size() > kMaxPickedBytes || !file.open(QIODevice::ReadOnly))
            co_return failedUpload(QStringLiteral("imageErr"));
        // Only AvatarImageError becomes "imageErr"; other exceptions from here reach the caller.
        image = co_await platform::makeAvatarImageInBackground(file.readAll(), type);
    } catch (const platform::AvatarImageError &) {
        co_return failedUpload(QStringLiteral("imageErr"));
    }

    const QStringList urls = co_await auth.getUploadAvatarUrl(token, type, name);
    if (urls.isEmpty())
        co_return failedUpload(QStringLiteral("uploadErr"));
    // Only the first address returned is used.
    const QUrl address(urls.first());
    try {
        co_await auth.uploadAvatarFile(address, image);
        if (!co_await auth.updateAvatar(token, type, name))
            co_return failedUpload(QStringLiteral("uploadErr"));
    } catch (const std::exception &) {
        co_return failedUpload(QStringLiteral("uploadErr"));
    }
    // The fields in order are: no error, the address, the token and the extension.
    co_return AvatarUpload{{}, account::avatarAddress(address, QDateTime::currentMSecsSinceEpoch()), token, type};
}
