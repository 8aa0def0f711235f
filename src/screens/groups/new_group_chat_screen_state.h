#pragma once
// "/new_group_chat": the first step of a group. The member picks people from the list of
// every other user (searchable); the chosen ones show as a strip above the list. Forward
// hands the choice to "/new_group_chat_details", and the list that step hands back
// replaces the choice.

#include "screen_state.h"

#include "new_chat_user_search.h"

#include "chatkit/models/user.h"

class NewGroupChatScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(NewChatUserSearch *search READ search CONSTANT)
    Q_PROPERTY(QVariantList selectedUsers READ selectedUsersVariant NOTIFY selectionChanged)
    Q_PROPERTY(QStringList selectedIds READ selectedIds NOTIFY selectionChanged)
    Q_PROPERTY(bool canForward READ canForward NOTIFY selectionChanged)
public:
    explicit NewGroupChatScreenState(QObject *parent = nullptr);

    NewChatUserSearch *search() const { return m_search; }
    const QList<chatkit::User> &selectedUsers() const { return m_selected; }
    QVariantList selectedUsersVariant() const;
    QStringList selectedIds() const;
    bool canForward() const { return !m_selected.isEmpty(); }

    // A tap on a user row: adds the user when not chosen, else removes them.
    Q_INVOKABLE void toggleUser(const QVariant &user);
    Q_INVOKABLE void toggleRow(int row);
    // The remove button of the strip.
    Q_INVOKABLE void removeUser(const QString &userId);
    // What the strip shows of a name: its first blank-separated word.
    Q_INVOKABLE static QString firstWord(const QString &name);
    Q_INVOKABLE void forward();
    Q_INVOKABLE void back();

    // Opens the details step with the choice and waits for it; a list handed back
    // replaces the choice.
    QCoro::Task<> forwardNow();

signals:
    void selectionChanged();

protected:
    void attached() override;

private:
    NewChatUserSearch *m_search;
    QList<chatkit::User> m_selected;
};
