#pragma once
// "/new_group_chat_details": the last step of a group. Its argument is the chosen users
// (a list); the member names the group, may drop people, and creates it: a new random
// id, the creator first among the members, then the group opens above the main page.
// Going back hands the current list to the previous step; dropping the last person does
// so with an empty list.

#include "screen_state.h"

#include "chatkit/models/user.h"

class GroupChatDetailsScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList members READ membersVariant NOTIFY membersChanged)
    Q_PROPERTY(QString bandText READ bandText NOTIFY membersChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(bool nameEmpty READ nameEmpty NOTIFY nameChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
public:
    explicit GroupChatDetailsScreenState(QObject *parent = nullptr);

    const QList<chatkit::User> &members() const { return m_members; }
    QVariantList membersVariant() const;
    // "1 Member", "2 Members".
    QString bandText() const;
    QString name() const { return m_name; }
    // Taken as typed: blanks count as a name.
    void setName(const QString &name);
    bool nameEmpty() const { return m_name.isEmpty(); }
    bool busy() const { return m_busy; }

    Q_INVOKABLE void removeMember(const QString &userId);
    Q_INVOKABLE void back();
    Q_INVOKABLE void create();

    // Creates the group on the service and opens it; on failure shows the error sheet
    // and keeps the name and the members. True when the group was opened.
    QCoro::Task<bool> createNow();
    // The id a new group gets: a random version-4 UUID, 36 characters.
    static QString newGroupId();

signals:
    void membersChanged();
    void nameChanged();
    void busyChanged();

protected:
    void attached() override;

private:
    void setBusy(bool busy);

    QList<chatkit::User> m_members;
    QString m_name;
    bool m_busy = false;
};
