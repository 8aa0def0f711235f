/*
 * Backs the settings page with values read when the page is attached: the push-notification switch
 * from the chat client and the font size from the preferences, kept current through their change
 * signals. A switch change shows the new position at once and is sent in a detached task, and
 * m_notificationChanges counts the answers still due so the client's signal does not overwrite the
 * shown position meanwhile. The font size follows every slider step and reaches the preferences
 * only on commit. Clearing the cache asks first, then reconnects the persistence client, deletes
 * the downloaded files and reports the joint outcome in a dialog.
 */
#include "settings_page_state.h"

#include "app_localizations.h"
#include "dialogs/dialogs.h"
#include "download_cache.h"
#include "error_reporter.h"
#include "preferences.h"

#include "chat/korvi_chat_client.h"

#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcSettings, "korvi.settings")

void SettingsPageState::attached() {
    if (KorviChatClient *client = scope()->chatClient()) {
        m_notification = client->allowNotification();
        // The switch follows the stored value: read later than the page opened, or
        // changed elsewhere; a change of this page's own waits for its answer.
        connect(client, &KorviChatClient::allowNotificationChanged, this, [this, client] {
            // While one of this page's own changes awaits its answer, the client's signal is
            // ignored, so the shown position stays on the value just chosen.
            if (m_notificationChanges > 0)
                return;
            m_notification = client->allowNotification();
            emit notificationChanged();
        });
    }
    if (platform::Preferences *prefs = scope()->preferences()) {
        // 14.0 when nothing is stored, the same as the member's default; a stored value is taken
        // as it is, without the 10–20 clamp.
        m_fontSize = prefs->real(QLatin1String(platform::Preferences::kFontSize)).value_or(14.0);
        connect(prefs, &platform::Preferences::changed, this, [this](const QString &key) {
            if (key == QLatin1String(platform::Preferences::kDesktopNotifications))
                emit desktopNotificationsChanged();
        });
    }
    // Emitted even without a client or preferences, so bindings read the values once the scope is
    // known.
    emit notificationChanged();
    emit fontSizeChanged();
    emit cacheChanged();
}

bool SettingsPageState::desktopNotifications() const {
    platform::Preferences *prefs = scope() ? scope()->preferences() : nullptr;
    // With no preferences the switch reads as on.
    return !prefs || prefs->desktopNotifications();
}

void SettingsPageState::setDesktopNotifications(bool on) {
    if (platform::Preferences *prefs = scope() ? scope()->preferences() : nullptr)
        prefs->setDesktopNotifications(on);
}

QString SettingsPageState::fontSizeLabel() const {
    // One decimal, e.g. 13.5 gives "Message Size: 13.5" and 14 gives "Message Size: 14.0".
    return QStringLiteral("Message Size: ") + QString::number(m_fontSize, 'f', 1);
}

QString SettingsPageState::versionText() const {
    return QStringLiteral("Version: " KORVI_VERSION " (" KORVI_BUILD_NUMBER ")");
}

bool SettingsPageState::cacheAvailable() const {
    KorviChatClient *client = scope() ? scope()->chatClient() : nullptr;
    return client && client->persistenceClient() && client->persistenceClient()->isConnected();
}

void SettingsPageState::setNotification(bool on) {
    platform::runDetached(changeNotification(on));
}

QCoro::Task<> SettingsPageState::changeNotification(bool on) {
    KorviChatClient *client = scope()->chatClient();
    if (!client)
        co_return;
    // The page may be gone when the await resumes; self turns null then and the counter and
    // position are left alone.
    QPointer<SettingsPageState> self(this);
    const std::optional<bool> old = m_notification;
    m_notification = on;
    emit notificationChanged();
    // Counted only after the new position is shown, and taken back on both the failure and the
    // success path.
    ++m_notificationChanges;
    try {
        co_await client->setAllowNotification(on);
    } catch (...) {
        if (self) {
            --m_notificationChanges;
            if (on) {
                m_notification = old;
                emit notificationChanged();
            }
        }
        // Rethrown after the bookkeeping, so the failure still reaches whoever runs the task.
        throw;
    }
    if (self)
        --m_notificationChanges;
}

void SettingsPageState::previewFontSize(double size) {
    // Both ends are clamped, e.g. 25 gives 20.0 and 8 gives 10.0.
    m_fontSize = std::clamp(size, kMinFontSize, kMaxFontSize);
    emit fontSizeChanged();
}

void SettingsPageState::commitFontSize(double size) {
    // The commit goes through the preview, so the stored size is always the clamped one.
    previewFontSize(size);
    if (platform::Preferences *prefs = scope()->preferences())
        prefs->setFontSize(m_fontSize);
}

void SettingsPageState::clearCache() {
    platform::runDetached(doClearCache());
}

QCoro::Task<> SettingsPageState::doClearCache() {
    KorviChatClient *client = scope()->chatClient();
    // A signed-in user is needed because the cache reconnects under that user's id.
    if (!client || !client->persistenceClient() || !client->currentUser())
        co_return;
    QPointer<SettingsPageState> self(this);
    const AppLocalizations &texts = scope()->texts();
    Dialogs *dialogs = scope()->dialogs();
    const bool confirmed = co_await dialogs->confirm(texts.clearCache(), texts.clearCacheAreYouSure(),
                                                     texts.clearCache().toUpper(), texts.cancel().toUpper());
    // Checked again after the dialog: the page may be gone or the user signed out while it was
    // open.
    if (!confirmed || !self || !client->currentUser())
        co_return;
    // Held by QPointer because the persistence client may go away during the disconnect; it
    // reconnects only if it still exists.
    QPointer<chatkit::PersistenceClient> cache = client->persistenceClient();
    const QString userId = client->currentUser()->id;
    bool cleared = true;
    try {
        co_await cache->disconnect(true);
        if (cache)
            co_await cache->connect(userId);
    } catch (const std::exception &e) {
        qCWarning(lcSettings) << "clearing the local cache failed:" << e.what();
        cleared = false;
    }
    // Downloaded attachments go too.
    if (!platform::DownloadCache::current().clear()) {
        qCWarning(lcSettings) << "some downloaded files could not be deleted";
        cleared = false;
    }
    // The clearing above is done even when the page has gone; only the signal and the result
    // dialog are skipped.
    if (!self)
        co_return;
    emit cacheChanged();
    // Named first: g++ 12 destroys a temporary made inside a co_await expression twice.
    const QString details = cleared ? texts.clearCacheResult() : texts.operationCouldNotBeCompleted();
    co_await dialogs->inform(texts.clearCache(), details, texts.ok());
}
