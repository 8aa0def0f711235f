/*
 * Backs the member's menu: a user model fed by the scope's chat client, a theme button that steps
 * the stored theme through its cycle, entries that push named routes on the route's navigator, and
 * a sign-out that asks first. The theme is read from the preferences on each access, and their
 * themeChanged signal is forwarded as themeModeChanged.
 */
#include "user_center_state.h"

#include "app_localizations.h"
#include "chat_user_model.h"
#include "end_sign_in.h"
#include "dialogs/dialogs.h"
#include "error_reporter.h"
#include "navigator.h"
#include "preferences.h"
#include "secure_store.h"

#include "chat/korvi_chat_client.h"

UserCenterState::UserCenterState(QObject *parent) : ScreenState(parent), m_user(new ChatUserModel(this)) {}

void UserCenterState::attached() {
    m_user->setClient(scope()->chatClient());
    if (platform::Preferences *prefs = scope()->preferences())
        connect(prefs, &platform::Preferences::themeChanged, this, &UserCenterState::themeModeChanged);
    // Emitted once attached, because before that no scope exists and themeMode gave the default.
    emit themeModeChanged();
}

int UserCenterState::themeMode() const {
    platform::Preferences *prefs = scope() ? scope()->preferences() : nullptr;
    // Without preferences the default theme is reported and cycleTheme does nothing.
    return prefs ? prefs->theme() : platform::Preferences::kDefaultTheme;
}

int UserCenterState::nextTheme(int mode) {
    switch (mode) {
    case -1: return 0;
    case 1: return -1;
    // 0 and any value outside the cycle go to 1, e.g. 5 gives 1.
    default: return 1;
    }
}

void UserCenterState::cycleTheme() {
    if (platform::Preferences *prefs = scope() ? scope()->preferences() : nullptr)
        prefs->setTheme(nextTheme(themeMode()));
}

void UserCenterState::open(const QString &routeName) {
    // Pages open in the navigator of the screen that shows this menu.
    if (Navigator *navigator = route() ? route()->navigator() : nullptr)
        navigator->pushNamed(routeName);
}

void UserCenterState::openProfile() { open(QStringLiteral("/profile_page")); }
void UserCenterState::openSettings() { open(QStringLiteral("/settings_page")); }
void UserCenterState::newDirectMessage() { open(QStringLiteral("/new_chat")); }
void UserCenterState::newGroup() { open(QStringLiteral("/new_group_chat")); }

void UserCenterState::signOut() {
    platform::runDetached(doSignOut());
}

QCoro::Task<> UserCenterState::doSignOut() {
    const AppLocalizations &texts = scope()->texts();
    // Kept in a local so the steps after the dialog do not go through this object.
    Scope *scope = this->scope();
    QPointer<UserCenterState> self(this);
    const bool confirmed = co_await scope->dialogs()->confirm(texts.signOut(), texts.signOutAreYouSure(),
                                                              texts.signOut().toUpper(), texts.cancel().toUpper());
    if (!confirmed || !self)
        co_return;
    // The drawer is asked to close before the sign-in ends.
    emit closeRequested();
    co_await endSignIn(scope);
}
