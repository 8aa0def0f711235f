#pragma once
// "/new_chat": pick people (chips), then write. When the composer takes the focus the
// screen looks for the distinct conversation of exactly the chosen people and the viewer
// and shows its history, or prepares a new one that exists only here: nothing is created
// on the service until the first message is sent, which then replaces the screens down to
// the chat list with that conversation.
//
// Only the lookup of the current choice counts: a lookup that ends after the choice
// changed (or after a newer lookup began) is dropped, and sending waits for the current
// one, so a message never goes to an older member set.

#include "screen_state.h"

#include "new_chat_user_search.h"

#include "chips/chip_input_text_field_state.h"
#include "conversation/channel_messages_model.h"

#include "chatkit/client/channel.h"
#include "chatkit/controllers/message_input_controller.h"

#include <QPointer>

#include <functional>

class ChannelAttachmentsState;

class NewChatScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ChipInputTextFieldState *chips READ chips CONSTANT)
    Q_PROPERTY(NewChatUserSearch *search READ search CONSTANT)
    Q_PROPERTY(chatkit::MessageInputController *input READ input CONSTANT)
    Q_PROPERTY(ChannelAttachmentsState *attachments READ attachments CONSTANT)
    Q_PROPERTY(QStringList selectedIds READ selectedIds NOTIFY selectionChanged)
    Q_PROPERTY(bool showCreateGroup READ showCreateGroup NOTIFY selectionChanged)
    Q_PROPERTY(bool showUserList READ showUserList NOTIFY showUserListChanged)
    Q_PROPERTY(chatkit::Channel *pendingChannel READ pendingChannel NOTIFY pendingChannelChanged)
    Q_PROPERTY(ChannelMessagesModel *messages READ messages NOTIFY pendingChannelChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY sendingChanged)
public:
    // Finds channels by a raw filter: the service's query (replaceable to hold a lookup back).
    using ChannelLookup = std::function<QCoro::Task<QList<chatkit::Channel *>>(chatkit::Json filter)>;

    explicit NewChatScreenState(QObject *parent = nullptr);
    ~NewChatScreenState() override;

    ChipInputTextFieldState *chips() const { return m_chips; }
    NewChatUserSearch *search() const { return m_search; }
    chatkit::MessageInputController *input() const { return m_input; }
    ChannelAttachmentsState *attachments() const { return m_attachments; }
    const QList<chatkit::User> &selectedUsers() const { return m_selected; }
    QStringList selectedIds() const;
    // Nobody chosen and no search text applied.
    bool showCreateGroup() const { return m_selected.isEmpty() && !m_search->searching(); }
    bool showUserList() const { return m_showUserList; }
    chatkit::Channel *pendingChannel() const { return m_pending; }
    ChannelMessagesModel *messages() const { return m_messages; }
    bool sending() const { return m_sending; }

    // The chosen users' ids in the order chosen, then the viewer's.
    QStringList memberIds() const;

    // A tap on a user row: clears the search text, then removes the user's chip when
    // chosen, else adds it and pauses the input.
    Q_INVOKABLE void chooseUser(const QVariant &user);
    // The user of a row of the list.
    Q_INVOKABLE void chooseRow(int row);
    // A tap on a chip: removes it and gives the chips input the focus.
    Q_INVOKABLE void removeChip(const QVariant &user);
    // The composer took the focus: prepares the conversation of the current choice.
    Q_INVOKABLE void composerFocused();
    // The chips input took the focus: the user list comes back.
    Q_INVOKABLE void chipsFocused();
    Q_INVOKABLE void openCreateGroup();
    Q_INVOKABLE void send();
    Q_INVOKABLE void back();

    // Looks up the conversation of the current choice (nothing without a choice);
    // completes when this lookup ended, counted or dropped.
    QCoro::Task<> prepare();
    // Sends what the composer holds to the conversation of the current choice (waiting
    // for its lookup), creating it on the service first; true when it was sent and the
    // conversation replaced the screens.
    QCoro::Task<bool> sendNow();

    void setChannelLookup(ChannelLookup lookup) { m_lookup = std::move(lookup); }
    // The lookup of the service: one channel at most, without state, watching or messages.
    static QCoro::Task<QList<chatkit::Channel *>> queryDistinct(QPointer<chatkit::ChatClient> client, chatkit::Json filter);

signals:
    void selectionChanged();
    void showUserListChanged();
    void pendingChannelChanged();
    void sendingChanged();
    // The current lookup ended or was superseded.
    void lookupSettled();

protected:
    void attached() override;

private:
    chatkit::ChatClient *client() const;
    void chipAdded(const QVariant &item);
    void chipRemoved(const QVariant &item);
    void choiceChanged();
    void setShowUserList(bool show);
    void setPending(chatkit::Channel *channel, const QStringList &members);
    void dropOwnPending();

    ChipInputTextFieldState *m_chips;
    NewChatUserSearch *m_search;
    chatkit::MessageInputController *m_input;
    ChannelAttachmentsState *m_attachments;
    QList<chatkit::User> m_selected;
    bool m_showUserList = true;
    QPointer<chatkit::Channel> m_pending;
    // The pending channel is a handle this screen made (no id yet): it goes with the screen.
    bool m_pendingIsOwn = false;
    QStringList m_pendingMembers;
    ChannelMessagesModel *m_messages = nullptr;
    ChannelLookup m_lookup;
    quint64 m_choice = 0;          // bumped by every change of the choice and every lookup
    bool m_lookupRunning = false;  // a lookup of the current choice is running
    bool m_sending = false;
};
