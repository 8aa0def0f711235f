/*
 * Maps a route name to a PageRoute by scanning a fixed table and stopping at the first entry whose
 * name matches. Each entry gives the QML page, whether the caller's arguments are passed on, and
 * which argument type, if any, must be present. A missing or wrong argument type throws before any
 * route is made. An unknown name returns null, which Navigator::make reports as no route.
 */
#include "app_routes.h"

#include "channel_page_args.h"
#include "chat_info_args.h"
#include "home_page_args.h"
#include "join_group_page_args.h"
#include "recovery_page_args.h"

#include <stdexcept>

namespace {

// Given passes the caller's arguments on to the page; NameOnly drops them, so the login and
// sign-up pages always get an invalid QVariant.
enum class Settings { Given, NameOnly };
// Which argument type generateRoute checks for; Nothing accepts any arguments, including none.
enum class Reads { Nothing, HomeArgs, ChannelArgs, JoinArgs, ChatInfo, VerifyPhone, ResetPassword };

struct Entry {
    const char *name;
    const char *page;   // QML file under qrc:/qt/qml/
    Settings settings;
    Reads reads = Reads::Nothing;
    const char *title = nullptr;  // set for screens not built yet: shown on their page
};

constexpr auto kComingSoon = "Korvi/App/navigation/ComingSoonRoutePage.qml";

// In comparison order.
const Entry kTable[] = {
    {"/feed_home", "Korvi/Screens/feed/FeedRoutePage.qml", Settings::Given},
    {"/home", "Korvi/App/home/HomePage.qml", Settings::Given, Reads::HomeArgs},
    {"/login_page", "Korvi/Screens/accounts/LoginPage.qml", Settings::NameOnly},
    {"/signup_page", "Korvi/Screens/accounts/SignUpPage.qml", Settings::NameOnly},
    {"/channel_page", "Korvi/Screens/conversation/ChannelRoutePage.qml", Settings::Given, Reads::ChannelArgs},
    {"/join_group", "Korvi/Screens/groups/JoinGroupPage.qml", Settings::Given, Reads::JoinArgs},
    {"/new_chat", "Korvi/Screens/groups/NewChatScreen.qml", Settings::Given},
    {"/new_group_chat", "Korvi/Screens/groups/NewGroupChatScreen.qml", Settings::Given},
    {"/new_group_chat_details", "Korvi/Screens/groups/GroupChatDetailsScreen.qml", Settings::Given},
    {"/chat_info_screen", "Korvi/Screens/groups/ChatInfoScreen.qml", Settings::Given, Reads::ChatInfo},
    {"/group_info_screen", "Korvi/Screens/groups/GroupInfoScreen.qml", Settings::Given, Reads::ChannelArgs},
    {"/channel_list_page", "Korvi/Screens/channels/ChannelListPage.qml", Settings::Given},
    {"/forget_password", "Korvi/Screens/accounts/ForgetPasswordPage.qml", Settings::Given},
    {"/verify_phone", "Korvi/Screens/accounts/VerifyPhonePage.qml", Settings::Given, Reads::VerifyPhone},
    {"/reset_password", "Korvi/Screens/accounts/ResetPasswordPage.qml", Settings::Given, Reads::ResetPassword},
    {"/profile_page", "Korvi/Screens/accounts/ProfilePage.qml", Settings::Given},
    {"/settings_page", "Korvi/Screens/usercenter/SettingsPage.qml", Settings::Given},
};

}  // namespace

std::unique_ptr<PageRoute> AppRoutes::generateRoute(const RouteSettings &settings) {
    // The first matching entry wins, so a repeated name would hide any later entry of that name.
    for (const Entry &entry : kTable) {
        // Compared case-sensitively against the Latin-1 name, so "/Home" matches nothing and falls
        // through to the null return.
        if (settings.name != QLatin1String(entry.name))
            continue;
        if (entry.reads == Reads::HomeArgs && !settings.arguments.canConvert<HomePageArgs>())
            throw std::invalid_argument("\"/home\" needs HomePageArgs");
        // Both "/channel_page" and "/group_info_screen" read ChannelPageArgs, so the message is
        // built from the entry's name; a convertible value whose channel QPointer is null (never
        // set or already destroyed) is rejected as well.
        if (entry.reads == Reads::ChannelArgs &&
            (!settings.arguments.canConvert<ChannelPageArgs>() || !settings.arguments.value<ChannelPageArgs>().channel))
            throw std::invalid_argument(std::string(entry.name) + " needs ChannelPageArgs with a channel");
        if (entry.reads == Reads::JoinArgs && !settings.arguments.canConvert<JoinGroupPageArgs>())
            throw std::invalid_argument("\"/join_group\" needs JoinGroupPageArgs");
        if (entry.reads == Reads::ChatInfo &&
            (!settings.arguments.canConvert<ChatInfoArgs>() || !settings.arguments.value<ChatInfoArgs>().channel))
            throw std::invalid_argument("\"/chat_info_screen\" needs ChatInfoArgs with a channel");
        if (entry.reads == Reads::VerifyPhone && !settings.arguments.canConvert<VerifyPhonePageArgs>())
            throw std::invalid_argument("\"/verify_phone\" needs VerifyPhonePageArgs");
        if (entry.reads == Reads::ResetPassword && !settings.arguments.canConvert<ResetPasswordPageArgs>())
            throw std::invalid_argument("\"/reset_password\" needs ResetPasswordPageArgs");
        // A copy, so clearing the arguments for NameOnly leaves the caller's settings untouched.
        RouteSettings given = settings;
        if (entry.settings == Settings::NameOnly)
            given.arguments = QVariant();
        // The properties the page's view is created with; a title is added only for entries that
        // set one.
        QVariantMap properties;
        if (entry.title)
            properties.insert(QStringLiteral("title"), QString::fromUtf8(entry.title));
        // The page path is appended to the qrc prefix, e.g. "/home" gives
        // qrc:/qt/qml/Korvi/App/home/HomePage.qml.
        return std::make_unique<PageRoute>(given, QUrl(QStringLiteral("qrc:/qt/qml/") + QLatin1String(entry.page)),
                                           properties);
    }
    // No exception for an unknown name; the caller decides what to do with the null.
    return nullptr;
}

QStringList AppRoutes::names() {
    QStringList out;
    for (const Entry &entry : kTable)
        out << QLatin1String(entry.name);
    return out;
}
