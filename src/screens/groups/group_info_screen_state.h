#pragma once
// "/group_info_screen": the details of a multi-person conversation, in the scope of the
// channel its route names. Its title, the viewer's rights, the member list (with a
// search and the full load of every member page), the add-member state, and the options
// (settings, pinned messages, galleries, leaving).
//
// Every member page is loaded only when asked for (the "more" row or a search): pages of
// 100 fetched without following the channel and handed to the channel's state once, so
// one change notice carries the whole list. A failed page ends the load with what the
// state already held plus the pages that came, and says why; the "more" row retries.

#include "screen_state.h"

#include "member_list_model.h"

#include "chatkit/client/channel.h"

#include <QCoroTask>
#include <QPointer>

class AddMemberState;
class ChannelMuteState;

class GroupInfoScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(chatkit::Channel *channel READ channel NOTIFY channelChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY channelChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    // Two thirds of the window's width, set by the view: the title's budget.
    Q_PROPERTY(double titleWidth READ titleWidth WRITE setTitleWidth NOTIFY titleChanged)
    Q_PROPERTY(bool mayManageMembers READ mayManageMembers NOTIFY rightsChanged)
    Q_PROPERTY(bool mayUpdateChannel READ mayUpdateChannel NOTIFY rightsChanged)
    Q_PROPERTY(bool distinct READ distinct NOTIFY channelChanged)
    Q_PROPERTY(bool showsAddButton READ showsAddButton NOTIFY rightsChanged)
    Q_PROPERTY(bool showsMemberList READ showsMemberList NOTIFY rightsChanged)
    Q_PROPERTY(bool showsGroupSettings READ showsGroupSettings NOTIFY rightsChanged)
    Q_PROPERTY(bool showsLeave READ distinctNot NOTIFY channelChanged)
    Q_PROPERTY(bool membersLoading READ membersLoading NOTIFY membersLoadingChanged)
    Q_PROPERTY(QString searchText READ searchText NOTIFY searchTextChanged)
    Q_PROPERTY(MemberListModel *members READ members CONSTANT)
    Q_PROPERTY(AddMemberState *addMember READ addMember CONSTANT)
    // Made once the route names the channel.
    Q_PROPERTY(ChannelMuteState *mute READ mute NOTIFY channelChanged)

public:
    static constexpr int kMemberPage = 100;

    explicit GroupInfoScreenState(QObject *parent = nullptr);
    ~GroupInfoScreenState() override;

    chatkit::Channel *channel() const { return m_channel; }
    bool loaded() const { return m_channel && m_channel->state(); }
    QString title() const;
    double titleWidth() const { return m_titleWidth; }
    void setTitleWidth(double width);
    bool mayManageMembers() const { return m_mayManageMembers; }
    bool mayUpdateChannel() const { return m_mayUpdateChannel; }
    bool distinct() const;
    bool distinctNot() const { return !distinct(); }
    bool showsAddButton() const { return !distinct() && m_mayManageMembers; }
    bool showsMemberList() const;
    bool showsGroupSettings() const;
    bool membersLoading() const { return m_loading; }
    QString searchText() const { return m_members->searchText(); }
    MemberListModel *members() const { return m_members; }
    AddMemberState *addMember() const { return m_addMember; }
    ChannelMuteState *mute() const { return m_mute; }

    // The search field changed: a new text filters at once and starts the full load; one
    // typed during a load is applied when the load ends.
    Q_INVOKABLE void searchFieldEdited(const QString &text);
    // The "more" row: every member, then all of them shown.
    Q_INVOKABLE void showMore();
    Q_INVOKABLE void openGroupSettings();
    Q_INVOKABLE void openPinnedMessages();
    Q_INVOKABLE void openMedia();
    Q_INVOKABLE void openFiles();
    // Asks, removes the viewer from the members, then goes back to the conversation list.
    Q_INVOKABLE void leaveGroup();

    // Loads every member into the channel's state (nothing while a load runs or when the
    // state holds them all); true when it holds them all. Failures are reported here and
    // never thrown.
    QCoro::Task<bool> loadAllChannelMember();
    // The same, or the end of the load that runs.
    QCoro::Task<bool> allMembers();
    QCoro::Task<bool> leave();

signals:
    void channelChanged();
    void titleChanged();
    void rightsChanged();
    void membersLoadingChanged();
    void searchTextChanged();
    // A full load ended (also after a failure).
    void membersLoaded(bool complete);

protected:
    void attached() override;

private:
    void follow();
    void recomputeRights();
    void refreshMembers();
    void setLoading(bool loading);
    void applySearch(const QString &text);
    void report(const QString &why) const;
    QString viewerId() const;

    QPointer<chatkit::Channel> m_channel;
    QList<QMetaObject::Connection> m_follow;
    double m_titleWidth = 0;
    bool m_mayManageMembers = false;
    bool m_mayUpdateChannel = false;
    bool m_loading = false;
    QString m_fieldText;
    MemberListModel *m_members;
    AddMemberState *m_addMember;
    ChannelMuteState *m_mute = nullptr;
};
