#include "settings_page_state.h"

#include "app_localizations.h"
#include "dialogs/dialogs.h"
#include "error_reporter.h"
#include "preferences.h"

#include "chat/korvi_chat_client.h"

#include <algorithm>

void SettingsPageState::attached() {
    if (KorviChatClient *client = scope()->chatClient())
        m_notification = client->allowNotification();
    if (platform::Preferences *prefs = scope()->preferences())
        m_fontSize = prefs->real(QLatin1String(platform::Preferences::kFontSize)).value_or(14.0);
    emit notificationChanged();
    emit fontSizeChanged();
    emit cacheChanged();
}

QString SettingsPageState::fontSizeLabel() const {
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
    QPointer<SettingsPageState> self(this);
    const std::optional<bool> old = m_notification;
    m_notification = on;
    emit notificationChanged();
    try {
        co_await client->setAllowNotification(on);
    } catch (...) {
        if (self && on) {
            m_notification = old;
            emit notificationChanged();
        }
        throw;
    }
}

void SettingsPageState::previewFontSize(double size) {
    m_fontSize = std::clamp(size, kMinFontSize, kMaxFontSize);
    emit fontSizeChanged();
}

void SettingsPageState::commitFontSize(double size) {
    previewFontSize(size);
    if (platform::Preferences *prefs = scope()->preferences())
        prefs->setFontSize(m_fontSize);
}

void SettingsPageState::clearCache() {
    platform::runDetached(doClearCache());
}

QCoro::Task<> SettingsPageState::doClearCache() {
    KorviChatClient *client = scope()->chatClient();
    if (!client || !client->persistenceClient() || !client->currentUser())
        co_return;
    QPointer<SettingsPageState> self(this);
    const AppLocalizations &texts = AppLocalizations::current();
    Dialogs *dialogs = scope()->dialogs();
    const bool confirmed = co_await dialogs->confirm(texts.clearCache(), texts.clearCacheAreYouSure(),
                                                     texts.clearCache().toUpper(), texts.cancel().toUpper());
    if (!confirmed || !self || !client->currentUser())
        co_return;
    chatkit::PersistenceClient *cache = client->persistenceClient();
    const QString userId = client->currentUser()->id;
    co_await cache->disconnect(true);
    co_await cache->connect(userId);
    if (self)
        emit cacheChanged();
    co_await dialogs->inform(texts.clearCache(), texts.clearCacheResult(), texts.ok());
}
