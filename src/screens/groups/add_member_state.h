#pragma once
// The add-member dialog of a group's info screen: the service's users who are not members
// yet, by name, 350 ms after the last keystroke. The members to leave out are read from
// the channel's state once every member page is in it, and read again after each add, so
// nobody already in the group is offered.

#include "chatkit/controllers/user_list_controller.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QTimer>

class GroupInfoScreenState;

class AddMemberState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the group info screen")
    Q_PROPERTY(chatkit::UserListController *users READ users NOTIFY usersChanged)
    Q_PROPERTY(QString fieldText READ fieldText NOTIFY fieldTextChanged)
    Q_PROPERTY(bool preparing READ preparing NOTIFY preparingChanged)
    Q_PROPERTY(bool adding READ adding NOTIFY addingChanged)

public:
    static constexpr int kDebounceMs = 350;

    explicit AddMemberState(GroupInfoScreenState *group);

    chatkit::UserListController *users() const { return m_users; }
    QString fieldText() const { return m_fieldText; }
    QString query() const { return m_query; }
    bool preparing() const { return m_preparing; }
    bool adding() const { return m_adding; }

    // {"$and": [P, {"id": {"$nin": excluded}}]} where P matches the query against user
    // names and names, and is left out without a query.
    static chatkit::Json filter(const QString &query, const QStringList &excluded);
    // The viewer, then every member the channel's state holds.
    QStringList excludedIds() const;

    // The dialog opened: every member is loaded, then the list.
    Q_INVOKABLE void open();
    // The dialog closed.
    Q_INVOKABLE void close();
    Q_INVOKABLE void setFieldText(const QString &text);
    // Adds the user of `row`; the dialog closes once the service agreed.
    Q_INVOKABLE void pick(int row);

    QCoro::Task<> prepare();
    QCoro::Task<bool> add(QString userId);
    // The filter again for the current query and members.
    void rebuild();
    // The channel's members changed.
    void membersChanged();

signals:
    void usersChanged();
    void fieldTextChanged();
    void preparingChanged();
    void addingChanged();
    void closeRequested();

private:
    void applyQuery();
    void reload();

    GroupInfoScreenState *m_group;
    chatkit::UserListController *m_users = nullptr;
    QTimer m_debounce;
    QString m_fieldText;
    QString m_query;
    bool m_open = false;
    bool m_preparing = false;
    bool m_adding = false;
};
