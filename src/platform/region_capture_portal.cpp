/*
 * Captures a region through the desktop portal's Screenshot interface over D-Bus. isAllowed reads
 * the interface's version property. capture subscribes to Response on the expected request path,
 * then calls Screenshot as an interactive, modal request. If the portal returns a different
 * handle, capture follows it, then waits for PortalAnswer to report the outcome. On success the
 * portal's file is moved to the caller's path and read back as the result's bytes.
 */
#include "region_capture_portal.h"
#include "desktop_portal.h"

#include "signal_awaiter.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUrl>

namespace platform {

namespace {

using portal::kPath;
using portal::kService;
const QString kScreenshot = QStringLiteral("org.freedesktop.portal.Screenshot");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

// The portal's answer to one request, delivered by its Response signal.
class PortalAnswer : public QObject {
    Q_OBJECT
public:
    // Starts as the failure code, so an answer that ends without a Response reads as failure.
    uint code = 2;
    QVariantMap results;
    bool answered = false;

public slots:
    void onResponse(uint response, const QVariantMap &values) {
        // Only the first answer counts.
        if (answered)
            return;
        answered = true;
        code = response;
        results = values;
        emit finished();
    }
    void onFailure() {
        if (answered)
            return;
        answered = true;
        emit finished();
    }

signals:
    void finished();
};

QCoro::Task<QDBusMessage> callAsync(QDBusConnection bus, QDBusMessage call) {
    // A call that has already finished is read at once, without waiting for the signal.
    QDBusPendingCallWatcher watcher(bus.asyncCall(call));
    if (!watcher.isFinished())
        co_await nextSignal(&watcher, &QDBusPendingCallWatcher::finished);
    co_return watcher.reply();
}

// Where the portal will answer a request with `token`, as the portal documents it.
QString requestPath(const QDBusConnection &bus, const QString &token) {
    // Example: unique name :1.42 becomes 1_42, so the path ends in /request/1_42/<token>.
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return kPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
}

}  // namespace

PortalRegionCapture::PortalRegionCapture(QDBusConnection bus) : m_bus(std::move(bus)) {}

QCoro::Task<bool> PortalRegionCapture::isAllowed() {
    if (!m_bus.isConnected())
        co_return false;
    QDBusMessage get = QDBusMessage::createMethodCall(kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << kScreenshot << QStringLiteral("version");
    const QDBusMessage reply = co_await callAsync(m_bus, get);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        co_return false;
    // A missing or non-numeric version converts to 0 and reads as not allowed.
    co_return qvariant_cast<QDBusVariant>(reply.arguments().first()).variant().toUInt() >= 1;
}

QCoro::Task<bool> PortalRegionCapture::requestAccess() {
    // There is no separate grant step here; asking again just re-checks the portal.
    co_return co_await isAllowed();
}

QCoro::Task<std::optional<CapturedRegion>> PortalRegionCapture::capture(QString path) {
    if (!m_bus.isConnected())
        co_return std::nullopt;
    // A random token gives each request its own path, so an answer to an earlier request is not
    // taken for this one.
    const QString token = QStringLiteral("korvi%1").arg(QRandomGenerator::global()->generate());
    PortalAnswer answer;
    // Listen before asking: the answer may come before the call returns.
    QString listening = requestPath(m_bus, token);
    m_bus.connect(kService, listening, kRequest, QStringLiteral("Response"), &answer,
                  SLOT(onResponse(uint, QVariantMap)));
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kScreenshot, QStringLiteral("Screenshot"));
    // The empty string is the parent window. interactive lets the member choose the region in the
    // desktop's tool.
    call << QString() << QVariantMap{{QStringLiteral("handle_token"), token},
                                     {QStringLiteral("interactive"), true},
                                     {QStringLiteral("modal"), true}};
    const QDBusMessage reply = co_await callAsync(m_bus, call);
    // The subscription must be dropped here, because answer is destroyed when the coroutine
    // returns.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        m_bus.disconnect(kService, listening, kRequest, QStringLiteral("Response"), &answer,
                         SLOT(onResponse(uint, QVariantMap)));
        co_return std::nullopt;
    }
    // Older portals choose their own request path.
    const QString handle = qvariant_cast<QDBusObjectPath>(reply.arguments().first()).path();
    if (!handle.isEmpty() && handle != listening) {
        m_bus.disconnect(kService, listening, kRequest, QStringLiteral("Response"), &answer,
                         SLOT(onResponse(uint, QVariantMap)));
        listening = handle;
        m_bus.connect(kService, listening, kRequest, QStringLiteral("Response"), &answer,
                      SLOT(onResponse(uint, QVariantMap)));
    }
    // The Response may already have arrived while the call was pending; waiting only when it has
    // not avoids waiting for a signal that has already fired.
    if (!answer.answered)
        co_await nextSignal(&answer, &PortalAnswer::finished);
    m_bus.disconnect(kService, listening, kRequest, QStringLiteral("Response"), &answer,
                     SLOT(onResponse(uint, QVariantMap)));
    // 0 is success; 1 the member cancelled; 2 anything else.
    if (answer.code != 0)
        co_return std::nullopt;
    const QUrl uri(answer.results.value(QStringLiteral("uri")).toString());
    // Only a local file can be moved, and it leaves the portal's location rather than being
    // copied.
    if (!uri.isLocalFile() || !moveFileReplacing(uri.toLocalFile(), path))
        co_return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        co_return std::nullopt;
    co_return CapturedRegion{path, file.readAll()};
}

bool moveFileReplacing(const QString &from, const QString &to) {
    if (!QDir().mkpath(QFileInfo(to).absolutePath()))
        return false;
    // The existing target is removed first because QFile::rename will not overwrite.
    QFile::remove(to);
    if (QFile::rename(from, to))
        return true;
    // Another file system: copy, then remove the original.
    if (!QFile::copy(from, to))
        return false;
    // Failing to remove the original is ignored: the target is already in place.
    QFile::remove(from);
    return true;
}

}  // namespace platform

#include "region_capture_portal.moc"
