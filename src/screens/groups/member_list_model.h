#pragma once
// The members a group's info screen lists: owners first, then the channel's order; only
// staff for viewers who may not manage members. A search keeps the members whose name or
// email holds the text (case-insensitive), matched against keys made once per member
// list, so typing never walks the channel's members again. Without a search the list
// shows 6 of 7 or more members until the reader asks for all; the "more" row then says
// how many are left.

#include "chatkit/models/member.h"

#include <QAbstractListModel>
#include <QHash>
#include <QQmlEngine>

#include <optional>
#include <vector>

class MemberListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the group info screen")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    Q_PROPERTY(bool moreVisible READ moreVisible NOTIFY moreChanged)
    Q_PROPERTY(QString moreText READ moreText NOTIFY moreChanged)
    Q_PROPERTY(bool moreLoading READ loading NOTIFY moreChanged)

public:
    // Below this many listed members, all are shown at once.
    static constexpr int kCollapseFrom = 7;
    static constexpr int kCollapsedRows = 6;

    enum Role {
        UserIdRole = Qt::UserRole + 1,
        TitleRole,      // the name, with "<email>" for staff viewers
        ImageRole,
        OnlineRole,
        LastActiveRole,  // invalid when unknown
        RoleLabelRole,
        BannedRole,      // banned here or across the application
        UserRole,        // the chatkit::User, when known
    };

    struct Texts {
        QHash<QString, QString> roleLabels;  // role -> label
        QString loading;
        QString more;
    };

    explicit MemberListModel(QObject *parent = nullptr);

    void setTexts(Texts texts);
    // The viewer's rights; `staffViewer` adds the email to the names.
    void setViewer(bool mayManageMembers, bool staffViewer);
    // The channel's members in its order and its "member_count" (none when not sent).
    void setMembers(const QList<chatkit::Member> &members, std::optional<int> memberCount);
    void setSearchText(const QString &text);
    void setShowAll(bool showAll);
    void setLoading(bool loading);

    QString searchText() const { return m_search; }
    bool showAll() const { return m_showAll; }
    bool loading() const { return m_loading; }
    // Members that pass the rights test, before the search.
    int listedCount() const { return int(m_entries.size()); }
    // The total the "more" row counts against.
    int total() const { return m_memberCount.value_or(listedCount()); }
    bool moreVisible() const;
    QString moreText() const;

    const chatkit::Member *memberAt(int row) const;
    Q_INVOKABLE QString userIdAt(int row) const;
    QStringList shownIds() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();
    void moreChanged();

private:
    struct Entry {
        chatkit::Member member;
        QString nameKey;   // lower-case user name; empty without a user
        QString emailKey;  // lower-case "email" when it is text
        bool hasUser = false;
    };
    void rebuildEntries();
    void refilter();
    QString titleOf(const Entry &entry) const;
    QString roleLabelOf(const chatkit::Member &member) const;

    Texts m_texts;
    bool m_mayManage = false;
    bool m_staffViewer = false;
    QList<chatkit::Member> m_members;
    std::optional<int> m_memberCount;
    std::vector<Entry> m_entries;
    std::vector<int> m_shown;  // rows of m_entries
    QString m_search;
    QString m_searchKey;
    bool m_showAll = false;
    bool m_loading = false;
};
