/*
 * Declares the text table that screens read: a QObject whose constructor fixes one language and
 * whose getters each fetch one keyed text through text(). The static helpers reduce a locale or
 * locale name to a language code, check it against languages() and build a table for it.
 * resolveLanguage and forSystem choose only among applicationLanguages(). QML reaches a table
 * through the AppLocalizations singleton: create() returns the table given to provide() for that
 * engine, or else a new application table, and of() finds that same singleton from any QML-made
 * object. Every getter is CONSTANT and the table cannot change after construction, so QML bindings
 * to these texts are never re-evaluated.
 */
#pragma once
// The program's text table. Screens ask for each text through a named getter: from C++
// as texts.login() on the table their scope hands them, from QML as AppLocalizations.login
// (a singleton of the Korvi.App module; every getter is a constant property of the same name, and
// `delete`, a C++ keyword, is the property of deleteText()).
//
// The table holds "en" and "zh". The application declares English as its only language,
// so the table that screens get is the English one whatever the system's language; the
// Chinese texts are only reached through load().

#include <QHash>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>

// Only pointers to the two engines appear in this interface, so forward declarations are enough
// here.
class QJSEngine;
class QQmlEngine;

// Each instance serves one of the two tables and cannot switch language. To show another language,
// build a new instance with load() and give it to the engine with provide() before the views load.
// As a QObject it can be neither copied nor moved, which is why load() and forSystem() hand it out
// in a unique_ptr.
class AppLocalizations : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString languageCode READ languageCode CONSTANT)
    Q_PROPERTY(QString message READ message CONSTANT)
    Q_PROPERTY(QString messageChannelName READ messageChannelName CONSTANT)
    Q_PROPERTY(QString customerService READ customerService CONSTANT)
    Q_PROPERTY(QString admin READ admin CONSTANT)
    Q_PROPERTY(QString owner READ owner CONSTANT)
    Q_PROPERTY(QString accountDeleted READ accountDeleted CONSTANT)
    Q_PROPERTY(QString groupAvatar READ groupAvatar CONSTANT)
    Q_PROPERTY(QString groupName READ groupName CONSTANT)
    Q_PROPERTY(QString signup READ signup CONSTANT)
    Q_PROPERTY(QString login READ login CONSTANT)
    Q_PROPERTY(QString forgetPw READ forgetPw CONSTANT)
    Q_PROPERTY(QString userPw READ userPw CONSTANT)
    Q_PROPERTY(QString usernameOrEmail READ usernameOrEmail CONSTANT)
    Q_PROPERTY(QString inputCredentials READ inputCredentials CONSTANT)
    Q_PROPERTY(QString welcomeToKorvi READ welcomeToKorvi CONSTANT)
    Q_PROPERTY(QString errorConnectingChat READ errorConnectingChat CONSTANT)
    Q_PROPERTY(QString errorConnectingAuth READ errorConnectingAuth CONSTANT)
    Q_PROPERTY(QString errorConnecting READ errorConnecting CONSTANT)
    Q_PROPERTY(QString userTokenError READ userTokenError CONSTANT)
    Q_PROPERTY(QString files READ files CONSTANT)
    Q_PROPERTY(QString filesAppearHere READ filesAppearHere CONSTANT)
    Q_PROPERTY(QString noFiles READ noFiles CONSTANT)
    Q_PROPERTY(QString noResults READ noResults CONSTANT)
    Q_PROPERTY(QString search READ search CONSTANT)
    Q_PROPERTY(QString userCenter READ userCenter CONSTANT)
    Q_PROPERTY(QString explore READ explore CONSTANT)
    Q_PROPERTY(QString chats READ chats CONSTANT)
    Q_PROPERTY(QString cancel READ cancel CONSTANT)
    Q_PROPERTY(QString leaveConversationAreYouSure READ leaveConversationAreYouSure CONSTANT)
    Q_PROPERTY(QString leave READ leave CONSTANT)
    Q_PROPERTY(QString leaveConversation READ leaveConversation CONSTANT)
    Q_PROPERTY(QString leaveGroup READ leaveGroup CONSTANT)
    Q_PROPERTY(QString photosAndVideos READ photosAndVideos CONSTANT)
    Q_PROPERTY(QString pinnedMessages READ pinnedMessages CONSTANT)
    Q_PROPERTY(QString muteGroup READ muteGroup CONSTANT)
    Q_PROPERTY(QString photosOrVideosWillAppearHere READ photosOrVideosWillAppearHere CONSTANT)
    Q_PROPERTY(QString noMedia READ noMedia CONSTANT)
    Q_PROPERTY(QString banUser READ banUser CONSTANT)
    Q_PROPERTY(QString unbanUser READ unbanUser CONSTANT)
    Q_PROPERTY(QString banFromGroup READ banFromGroup CONSTANT)
    Q_PROPERTY(QString unbanFromGroup READ unbanFromGroup CONSTANT)
    Q_PROPERTY(QString shadowBanMember READ shadowBanMember CONSTANT)
    Q_PROPERTY(QString removeShadowBanFromGroup READ removeShadowBanFromGroup CONSTANT)
    Q_PROPERTY(QString banUserAreYouSure READ banUserAreYouSure CONSTANT)
    Q_PROPERTY(QString ban READ ban CONSTANT)
    Q_PROPERTY(QString banMemberAreYouSure READ banMemberAreYouSure CONSTANT)
    Q_PROPERTY(QString banMember READ banMember CONSTANT)
    Q_PROPERTY(QString shadowBanMemberAreYouSure READ shadowBanMemberAreYouSure CONSTANT)
    Q_PROPERTY(QString shadowBan READ shadowBan CONSTANT)
    Q_PROPERTY(QString removeFromGroup READ removeFromGroup CONSTANT)
    Q_PROPERTY(QString viewInfo READ viewInfo CONSTANT)
    Q_PROPERTY(QString lastSeen READ lastSeen CONSTANT)
    Q_PROPERTY(QString online READ online CONSTANT)
    Q_PROPERTY(QString removeMemberAreYouSure READ removeMemberAreYouSure CONSTANT)
    Q_PROPERTY(QString remove READ remove CONSTANT)
    Q_PROPERTY(QString removeMember READ removeMember CONSTANT)
    Q_PROPERTY(QString deleteConversationAreYouSure READ deleteConversationAreYouSure CONSTANT)
    Q_PROPERTY(QString delete READ deleteText CONSTANT)
    Q_PROPERTY(QString deleteConversationTitle READ deleteConversationTitle CONSTANT)
    Q_PROPERTY(QString sharedGroups READ sharedGroups CONSTANT)
    Q_PROPERTY(QString muteUser READ muteUser CONSTANT)
    Q_PROPERTY(QString groupSharedWithUserAppearHere READ groupSharedWithUserAppearHere CONSTANT)
    Q_PROPERTY(QString noSharedGroups READ noSharedGroups CONSTANT)
    Q_PROPERTY(QString members READ members CONSTANT)
    Q_PROPERTY(QString noTitle READ noTitle CONSTANT)
    Q_PROPERTY(QString ok READ ok CONSTANT)
    Q_PROPERTY(QString operationCouldNotBeCompleted READ operationCouldNotBeCompleted CONSTANT)
    Q_PROPERTY(QString somethingWentWrongErrorMessage READ somethingWentWrongErrorMessage CONSTANT)
    Q_PROPERTY(QString chooseAGroupChatName READ chooseAGroupChatName CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString nameOfGroupChat READ nameOfGroupChat CONSTANT)
    Q_PROPERTY(QString member READ member CONSTANT)
    Q_PROPERTY(QString disconnected READ disconnected CONSTANT)
    Q_PROPERTY(QString reconnecting READ reconnecting CONSTANT)
    Q_PROPERTY(QString connected READ connected CONSTANT)
    Q_PROPERTY(QString onThePlatorm READ onThePlatorm CONSTANT)
    Q_PROPERTY(QString matchesFor READ matchesFor CONSTANT)
    Q_PROPERTY(QString noUserMatchesTheseKeywords READ noUserMatchesTheseKeywords CONSTANT)
    Q_PROPERTY(QString more READ more CONSTANT)
    Q_PROPERTY(QString loading READ loading CONSTANT)
    Q_PROPERTY(QString banned READ banned CONSTANT)
    Q_PROPERTY(QString newChat READ newChat CONSTANT)
    Q_PROPERTY(QString createAGroup READ createAGroup CONSTANT)
    Q_PROPERTY(QString typeANameHint READ typeANameHint CONSTANT)
    Q_PROPERTY(QString noChatsHereYet READ noChatsHereYet CONSTANT)
    Q_PROPERTY(QString addGroupMembers READ addGroupMembers CONSTANT)
    Q_PROPERTY(QString pinToConversation READ pinToConversation CONSTANT)
    Q_PROPERTY(QString longPressMessage READ longPressMessage CONSTANT)
    Q_PROPERTY(QString noPinnedItems READ noPinnedItems CONSTANT)
    Q_PROPERTY(QString edit READ edit CONSTANT)
    Q_PROPERTY(QString feedHint READ feedHint CONSTANT)
    Q_PROPERTY(QString feedMessageEmpty READ feedMessageEmpty CONSTANT)
    Q_PROPERTY(QString feedReload READ feedReload CONSTANT)
    Q_PROPERTY(QString noFeed READ noFeed CONSTANT)
    Q_PROPERTY(QString feedUnavailable READ feedUnavailable CONSTANT)
    Q_PROPERTY(QString tryAgain READ tryAgain CONSTANT)
    Q_PROPERTY(QString deleteAccount READ deleteAccount CONSTANT)
    Q_PROPERTY(QString changePw READ changePw CONSTANT)
    Q_PROPERTY(QString update READ update CONSTANT)
    Q_PROPERTY(QString updating READ updating CONSTANT)
    Q_PROPERTY(QString email READ email CONSTANT)
    Q_PROPERTY(QString inputEmail READ inputEmail CONSTANT)
    Q_PROPERTY(QString username READ username CONSTANT)
    Q_PROPERTY(QString deleteAccountAreYouSure READ deleteAccountAreYouSure CONSTANT)
    Q_PROPERTY(QString resetPw READ resetPw CONSTANT)
    Q_PROPERTY(QString settings READ settings CONSTANT)
    Q_PROPERTY(QString clearCache READ clearCache CONSTANT)
    Q_PROPERTY(QString notification READ notification CONSTANT)
    Q_PROPERTY(QString desktopNotifications READ desktopNotifications CONSTANT)
    Q_PROPERTY(QString clearCacheResult READ clearCacheResult CONSTANT)
    Q_PROPERTY(QString clearCacheAreYouSure READ clearCacheAreYouSure CONSTANT)
    Q_PROPERTY(QString signOut READ signOut CONSTANT)
    Q_PROPERTY(QString profile READ profile CONSTANT)
    Q_PROPERTY(QString newGroup READ newGroup CONSTANT)
    Q_PROPERTY(QString newDirectMessage READ newDirectMessage CONSTANT)
    Q_PROPERTY(QString signOutAreYouSure READ signOutAreYouSure CONSTANT)
    Q_PROPERTY(QString confirmPw READ confirmPw CONSTANT)
    Q_PROPERTY(QString confirmEmail READ confirmEmail CONSTANT)
    Q_PROPERTY(QString phone READ phone CONSTANT)
    Q_PROPERTY(QString lastname READ lastname CONSTANT)
    Q_PROPERTY(QString firstname READ firstname CONSTANT)
    Q_PROPERTY(QString to READ to CONSTANT)
    Q_PROPERTY(QString deleteFeedHint READ deleteFeedHint CONSTANT)
    Q_PROPERTY(QString uploadAScreenshot READ uploadAScreenshot CONSTANT)
    // Names that screen readers give the icon-only controls.
    Q_PROPERTY(QString showPassword READ showPassword CONSTANT)
    Q_PROPERTY(QString hidePassword READ hidePassword CONSTANT)
    Q_PROPERTY(QString back READ back CONSTANT)
    Q_PROPERTY(QString colourTheme READ colourTheme CONSTANT)
    Q_PROPERTY(QString themeDark READ themeDark CONSTANT)
    Q_PROPERTY(QString themeLight READ themeLight CONSTANT)
    Q_PROPERTY(QString themeSystem READ themeSystem CONSTANT)

public:
    // The table of a language code (aliases replaced), which must be one of languages().
    explicit AppLocalizations(const QString &languageCode, QObject *parent = nullptr);

    // The languages of the table, in order: "en", "zh".
    static QStringList languages();
    // The languages that the application declares, in order of preference: "en".
    static QStringList applicationLanguages();
    // The language subtag of a locale name ("zh_Hans_CN", "iw-IL", "eng"), in lower
    // case, with a deprecated code replaced by its current one ("iw" gives "he").
    static QString languageOf(const QString &localeName);
    // Uses only the locale's language. QLocale::languageToCode drops script and territory, so a
    // Traditional Chinese locale in Taiwan yields "zh" just as a Simplified one does. The same
    // cutting, lower-casing and alias replacement as in the string overload then apply.
    static QString languageOf(const QLocale &locale);

    // Whether the locale's language (aliases replaced) is one of languages().
    static bool isSupported(const QLocale &locale);
    // Works on the name alone, without building a QLocale. "ZH-hant" is cut at "-" to "ZH",
    // lowered to "zh" and is supported. "zho_CN" gives "zho", which the alias table turns into
    // "zh", so it is supported too. "fr_FR" gives "fr", which is not.
    static bool isSupported(const QString &localeName);
    // The table for a supported locale, ready at once.
    static std::unique_ptr<AppLocalizations> load(const QLocale &locale);
    // Both overloads pass the reduced code to the constructor, which reduces it again. For an
    // unsupported language that constructor asserts in debug builds and builds the English table
    // in release builds, so load("de_DE") yields English rather than failing. Call isSupported
    // first to tell the two cases apart.
    static std::unique_ptr<AppLocalizations> load(const QString &localeName);

    // The language shown for a system locale: the first application language that
    // matches it, otherwise the first application language (so always English).
    static QString resolveLanguage(const QLocale &system);
    // The application's table for the default locale.
    static std::unique_ptr<AppLocalizations> forSystem();
    // Makes `texts` the table that the views of `engine` see; the program calls it before
    // it loads them. An engine without one makes its own application table.
    static void provide(QQmlEngine &engine, AppLocalizations *texts);
    // The QML singleton: the table provided to the engine, else the application's table.
    static AppLocalizations *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);
    // The table of the engine that made `qmlObject`; none for an object made outside QML.
    static const AppLocalizations *of(const QObject *qmlObject);

    // Always "en" or "zh": the constructor stores the language after its fallback, so a table
    // asked for in German reports "en", not "de".
    QString languageCode() const { return m_language; }
    // The text under a key. A missing key is a programming error: it asserts in debug
    // builds and otherwise falls back to the English text.
    QString text(const char *key) const;

    // Every getter below passes a fixed key to text(). The key is the getter's words in lower
    // snake case, except where noted. The lookup compares bytes, so case and underscores must
    // match the table exactly, and each call does a fresh hash lookup.
    QString message() const { return text("message"); }
    QString messageChannelName() const { return text("message_channel_name"); }
    QString customerService() const { return text("customer_service"); }
    QString admin() const { return text("admin"); }
    QString owner() const { return text("owner"); }
    QString accountDeleted() const { return text("account_deleted"); }
    QString groupAvatar() const { return text("group_avatar"); }
    QString groupName() const { return text("group_name"); }
    // The key is "signup" written as one word, so a table entry "sign_up" would not be found.
    QString signup() const { return text("signup"); }
    // Worked case: on a "zh" table missing "login", text() asserts in a debug build. In a release
    // build it logs a warning and returns the English "login" text, or the bare key "login" if
    // English lacks it too.
    QString login() const { return text("login"); }
    QString forgetPw() const { return text("forget_pw"); }
    QString userPw() const { return text("user_pw"); }
    QString usernameOrEmail() const { return text("username_or_email"); }
    QString inputCredentials() const { return text("input_credentials"); }
    QString welcomeToKorvi() const { return text("welcome_to_korvi"); }
    QString errorConnectingChat() const { return text("error_connecting_chat"); }
    QString errorConnectingAuth() const { return text("error_connecting_auth"); }
    QString errorConnecting() const { return text("error_connecting"); }
    QString userTokenError() const { return text("user_token_error"); }
    QString files() const { return text("files"); }
    QString filesAppearHere() const { return text("files_appear_here"); }
    QString noFiles() const { return text("no_files"); }
    QString noResults() const { return text("no_results"); }
    QString search() const { return text("search"); }
    // Exception: the key is "userCenter" in camel case, so a table entry "user_center" would not
    // be found.
    QString userCenter() const { return text("userCenter"); }
    QString explore() const { return text("explore"); }
    QString chats() const { return text("chats"); }
    QString cancel() const { return text("cancel"); }
    QString leaveConversationAreYouSure() const { return text("leave_conversation_are_you_sure"); }
    QString leave() const { return text("leave"); }
    QString leaveConversation() const { return text("leave_conversation"); }
    QString leaveGroup() const { return text("leave_group"); }
    QString photosAndVideos() const { return text("photos_and_videos"); }
    QString pinnedMessages() const { return text("pinned_messages"); }
    QString muteGroup() const { return text("mute_group"); }
    QString photosOrVideosWillAppearHere() const { return text("photos_or_videos_will_appear_here"); }
    QString noMedia() const { return text("no_media"); }
    QString banUser() const { return text("ban_user"); }
    QString unbanUser() const { return text("unban_user"); }
    QString banFromGroup() const { return text("ban_from_group"); }
    QString unbanFromGroup() const { return text("unban_from_group"); }
    QString shadowBanMember() const { return text("shadow_ban_member"); }
    // Exception: the key writes "shadowban" as one word, unlike "shadow_ban_member" and
    // "shadow_ban" above.
    QString removeShadowBanFromGroup() const { return text("remove_shadowban_from_group"); }
    QString banUserAreYouSure() const { return text("ban_user_are_you_sure"); }
    QString ban() const { return text("ban"); }
    QString banMemberAreYouSure() const { return text("ban_member_are_you_sure"); }
    QString banMember() const { return text("ban_member"); }
    QString shadowBanMemberAreYouSure() const { return text("shadow_ban_member_are_you_sure"); }
    QString shadowBan() const { return text("shadow_ban"); }
    QString removeFromGroup() const { return text("remove_from_group"); }
    QString viewInfo() const { return text("view_info"); }
    QString lastSeen() const { return text("last_seen"); }
    QString online() const { return text("online"); }
    QString removeMemberAreYouSure() const { return text("remove_member_are_you_sure"); }
    QString remove() const { return text("remove"); }
    QString removeMember() const { return text("remove_member"); }
    QString deleteConversationAreYouSure() const { return text("delete_conversation_are_you_sure"); }
    // Exception: the getter is named deleteText because delete is a C++ keyword, while both the
    // key and the QML property are "delete".
    QString deleteText() const { return text("delete"); }
    QString deleteConversationTitle() const { return text("delete_conversation_title"); }
    QString sharedGroups() const { return text("shared_groups"); }
    QString muteUser() const { return text("mute_user"); }
    QString groupSharedWithUserAppearHere() const { return text("group_shared_with_user_appear_here"); }
    QString noSharedGroups() const { return text("no_shared_groups"); }
    QString members() const { return text("members"); }
    QString noTitle() const { return text("no_title"); }
    QString ok() const { return text("ok"); }
    QString operationCouldNotBeCompleted() const { return text("operation_could_not_be_completed"); }
    QString somethingWentWrongErrorMessage() const { return text("something_went_wrong_error_message"); }
    QString chooseAGroupChatName() const { return text("choose_a_group_chat_name"); }
    QString name() const { return text("name"); }
    QString nameOfGroupChat() const { return text("name_of_group_chat"); }
    QString member() const { return text("member"); }
    QString disconnected() const { return text("disconnected"); }
    QString reconnecting() const { return text("reconnecting"); }
    QString connected() const { return text("connected"); }
    // Exception: the key is "on_the_platform", while the getter and the QML property are both
    // spelled onThePlatorm, which is the name QML code must use.
    QString onThePlatorm() const { return text("on_the_platform"); }
    QString matchesFor() const { return text("matches_for"); }
    QString noUserMatchesTheseKeywords() const { return text("no_user_matches_these_keywords"); }
    QString more() const { return text("more"); }
    QString loading() const { return text("loading"); }
    QString banned() const { return text("banned"); }
    QString newChat() const { return text("new_chat"); }
    QString createAGroup() const { return text("create_a_group"); }
    QString typeANameHint() const { return text("type_a_name_hint"); }
    QString noChatsHereYet() const { return text("no_chats_here_yet"); }
    QString addGroupMembers() const { return text("add_group_members"); }
    QString pinToConversation() const { return text("pin_to_conversation"); }
    QString longPressMessage() const { return text("long_press_message"); }
    QString noPinnedItems() const { return text("no_pinned_items"); }
    QString edit() const { return text("edit"); }
    QString feedHint() const { return text("feed_hint"); }
    QString feedMessageEmpty() const { return text("feed_message_empty"); }
    QString feedReload() const { return text("feed_reload"); }
    QString noFeed() const { return text("no_feed"); }
    QString feedUnavailable() const { return text("feed_unavailable"); }
    QString tryAgain() const { return text("try_again"); }
    QString deleteAccount() const { return text("delete_account"); }
    QString changePw() const { return text("change_pw"); }
    QString update() const { return text("update"); }
    QString updating() const { return text("updating"); }
    QString email() const { return text("email"); }
    QString inputEmail() const { return text("input_email"); }
    QString username() const { return text("username"); }
    QString deleteAccountAreYouSure() const { return text("delete_account_are_you_sure"); }
    QString resetPw() const { return text("reset_pw"); }
    QString settings() const { return text("settings"); }
    QString clearCache() const { return text("clear_cache"); }
    QString notification() const { return text("notification"); }
    QString desktopNotifications() const { return text("desktop_notifications"); }
    QString clearCacheResult() const { return text("clear_cache_result"); }
    QString clearCacheAreYouSure() const { return text("clear_cache_are_you_sure"); }
    QString signOut() const { return text("sign_out"); }
    QString profile() const { return text("profile"); }
    QString newGroup() const { return text("new_group"); }
    QString newDirectMessage() const { return text("new_direct_message"); }
    QString signOutAreYouSure() const { return text("sign_out_are_you_sure"); }
    QString confirmPw() const { return text("confirm_pw"); }
    QString confirmEmail() const { return text("confirm_email"); }
    QString phone() const { return text("phone"); }
    // lastname and firstname likewise use one-word keys, "lastname" and "firstname".
    QString lastname() const { return text("lastname"); }
    QString firstname() const { return text("firstname"); }
    QString to() const { return text("to"); }
    QString deleteFeedHint() const { return text("delete_feed_hint"); }
    QString uploadAScreenshot() const { return text("upload_a_screenshot"); }
    // These screen-reader names go through text() like every other text, so they too need an entry
    // in both tables to avoid the missing-key path.
    QString showPassword() const { return text("show_password"); }
    QString hidePassword() const { return text("hide_password"); }
    QString back() const { return text("back"); }
    QString colourTheme() const { return text("colour_theme"); }
    QString themeDark() const { return text("theme_dark"); }
    QString themeLight() const { return text("theme_light"); }
    // A new text needs three matching parts: a getter here that calls text() with its key, a
    // CONSTANT Q_PROPERTY above for QML, and the key in both tables. Without the Chinese entry, a
    // "zh" table takes the missing-key path.
    QString themeSystem() const { return text("theme_system"); }

private:
    // The resolved language, "en" or "zh". It is declared first, so it is initialized before
    // m_texts, whose initializer reads it.
    QString m_language;
    // Points at a function-local static table in the source file. It is therefore never owned or
    // freed here, is shared by every instance of the same language, and stays valid until program
    // exit. It is set in the constructor and is never null afterwards.
    const QHash<QByteArray, QString> *m_texts;
};
