#pragma once
// The searchable list of every other user of the chat service, shared by the new chat and
// new group screens: name order, pages of 30 then 25 with presence, and a search text
// applied 350 ms after the last keystroke as a prefix of the user name or the name.

#include "chatkit/controllers/user_list_controller.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QTimer>

class AppLocalizations;

class NewChatUserSearch : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the screens that pick users")
    Q_PROPERTY(chatkit::UserListController *users READ users NOTIFY usersChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString query READ query NOTIFY queryChanged)
    Q_PROPERTY(bool searching READ searching NOTIFY queryChanged)
    Q_PROPERTY(QString bandText READ bandText NOTIFY queryChanged)
public:
    static constexpr int kDebounceMs = 350;

    explicit NewChatUserSearch(QObject *parent = nullptr);

    // The client whose users are listed; the list is made on first use.
    void setClient(chatkit::ChatClient *client) { m_client = client; }
    void setTexts(const AppLocalizations *texts) {
        m_texts = texts;
        emit queryChanged();  // the band's text
    }

    // The list, made (and its first page asked for) on first use; null without a client.
    chatkit::UserListController *users();
    QString text() const { return m_text; }
    // Every change restarts the wait before the text is applied.
    void setText(const QString &text);
    QString query() const { return m_query; }
    bool searching() const { return !m_query.isEmpty(); }
    // 'Matches for "ann"' while searching, else "On the platform".
    QString bandText() const;

    // Applies the text now (what the timer does); completes with the first page.
    QCoro::Task<> applyNow();

    // The users other than `viewerId` whose user name or name begins with `query` (all
    // of them for an empty query).
    static chatkit::Json filterFor(const QString &viewerId, const QString &query);
    static chatkit::Json nameOrder();

signals:
    void usersChanged();
    void textChanged();
    void queryChanged();

private:
    // Makes the list without loading it; false when there was one (or no client).
    bool makeList();

    QPointer<chatkit::ChatClient> m_client;
    const AppLocalizations *m_texts = nullptr;
    chatkit::UserListController *m_users = nullptr;
    QString m_text;
    QString m_query;
    QTimer m_debounce;
};
