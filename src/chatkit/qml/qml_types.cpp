/*
 * Registers the kit's types with the QML engine under one import URI. Ten QObject classes are
 * registered as uncreatable types, so QML can use instances handed to it but cannot construct
 * them. Seven record types are registered with the meta-type system so they can travel in signals
 * and QVariant values.
 */
#include "chatkit/qml/qml_types.h"

#include "chatkit/client/channel.h"
#include "chatkit/client/chat_client.h"
#include "chatkit/controllers/channel_list_controller.h"
#include "chatkit/controllers/message_input_controller.h"
#include "chatkit/controllers/message_list_model.h"
#include "chatkit/controllers/message_search_controller.h"
#include "chatkit/controllers/user_list_controller.h"

#include <QQmlEngine>

namespace chatkit {

void registerQmlTypes() {
    // A function-local flag turns every call after the first into a no-op, so nothing is
    // registered twice.
    static bool done = false;
    if (done)
        return;
    done = true;
    const char *uri = "Korvi.ChatKit";
    // Each uncreatable registration gets this text, and QML reports it when a view tries to create
    // one of these types.
    const QString why = QStringLiteral("made by the program, not in QML");
    qmlRegisterUncreatableType<ChatClient>(uri, 1, 0, "ChatClient", why);
    qmlRegisterUncreatableType<ClientState>(uri, 1, 0, "ClientState", why);
    qmlRegisterUncreatableType<Channel>(uri, 1, 0, "Channel", why);
    qmlRegisterUncreatableType<ChannelState>(uri, 1, 0, "ChannelState", why);
    qmlRegisterUncreatableType<PagedListModel>(uri, 1, 0, "PagedListModel", why);
    qmlRegisterUncreatableType<ChannelListController>(uri, 1, 0, "ChannelListController", why);
    qmlRegisterUncreatableType<MessageSearchController>(uri, 1, 0, "MessageSearchController", why);
    qmlRegisterUncreatableType<UserListController>(uri, 1, 0, "UserListController", why);
    qmlRegisterUncreatableType<MessageInputController>(uri, 1, 0, "MessageInputController", why);
    qmlRegisterUncreatableType<MessageListModel>(uri, 1, 0, "MessageListModel", why);
    qRegisterMetaType<User>();
    qRegisterMetaType<OwnUser>();
    qRegisterMetaType<Message>();
    qRegisterMetaType<Attachment>();
    qRegisterMetaType<Member>();
    qRegisterMetaType<Read>();
    qRegisterMetaType<Event>();
}

}  // namespace chatkit
