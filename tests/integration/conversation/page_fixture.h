#pragma once
// The channel page's state classes against the devserver: demo members connected as
// separate clients, the route table's navigator, and dialogs whose answers a test scripts
// (yes, no, or closed without an answer) and whose snack bars it reads.

#include "chat_server.h"

#include "app_localizations.h"
#include "app_routes.h"
#include "channel_page_args.h"
#include "channel_page_state.h"
#include "channel_scope_state.h"
#include "dialogs/dialogs.h"
#include "navigator.h"
#include "scope.h"
#include "thread_page_state.h"

#include <QSignalSpy>

#include <deque>

class ScriptedConfirmations : public Dialogs {
public:
    enum class Answer { Yes, No, Nothing };
    std::deque<Answer> answers;  // empty: no
    QStringList asked;           // "title | question | confirm | cancel"
    QStringList snackBars;
    std::deque<QString> pickedFiles;  // the file dialog's answers; empty: cancelled
    QList<Dialogs::FileKind> pickKinds;
    QStringList errorSheets;

    QCoro::Task<bool> confirmDialog(QString title, QString question, QString acceptText, QString cancelText) override {
        asked << QStringList{title, question, acceptText, cancelText}.join(QStringLiteral(" | "));
        const Answer answer = answers.empty() ? Answer::No : answers.front();
        if (!answers.empty())
            answers.pop_front();
        // "Nothing": the dialog went away without a button (Escape); the page sees no yes.
        co_return answer == Answer::Yes;
    }
    QCoro::Task<QString> pickFile(FileKind kind) override {
        pickKinds << kind;
        QString path;
        if (!pickedFiles.empty()) {
            path = pickedFiles.front();
            pickedFiles.pop_front();
        }
        co_return path;
    }
    QCoro::Task<> errorSheet(QString description) override {
        errorSheets << description;
        co_return;
    }
    void showSnackBar(const QString &text, int seconds, bool spinner) override {
        snackBars << text;
        Dialogs::showSnackBar(text, seconds, spinner);
    }
};

// One member's view: their client, a navigator with the route table, and the page on top.
struct MemberView {
    chatkit::ChatClient *client;
    std::unique_ptr<AppLocalizations> texts = AppLocalizations::forSystem();
    std::unique_ptr<QObject> owner = std::make_unique<QObject>();
    ScriptedConfirmations *dialogs = nullptr;
    Scope *scope = nullptr;
    std::unique_ptr<Navigator> navigator;
    std::unique_ptr<ChannelScopeState> channelScope;
    std::unique_ptr<ChannelPageState> page;
    // The thread on top, when the route on top shows one.
    std::unique_ptr<ChannelScopeState> threadScope;
    std::unique_ptr<ThreadPageState> thread;

    explicit MemberView(chatkit::ChatClient *c) : client(c) {
        dialogs = new ScriptedConfirmations;
        dialogs->setParent(owner.get());
        Scope::Services services;
        services.texts = texts.get();
        services.dialogs = dialogs;
        scope = new Scope(services, nullptr, owner.get());
        navigator = std::make_unique<Navigator>(&AppRoutes::generateRoute, scope);
    }
    ~MemberView() {
        thread.reset();
        threadScope.reset();
        page.reset();
        channelScope.reset();
        navigator.reset();
    }

    // Opens "/channel_page" for the channel and waits until the page shows it.
    ChannelPageState *open(const QString &channelId, std::optional<chatkit::Message> message = std::nullopt,
                           std::optional<QString> highlight = std::nullopt) {
        chatkit::Channel *channel = client->channel(QStringLiteral("messaging"), channelId);
        navigator->pushNamed(QStringLiteral("/channel_page"), QVariant::fromValue(ChannelPageArgs{channel, message, highlight}));
        return attachTop();
    }
    // Builds the scope and page for the route on top of the navigator.
    ChannelPageState *attachTop() {
        page.reset();
        channelScope = std::make_unique<ChannelScopeState>();
        channelScope->setRoute(navigator->current());
        if (!QTest::qWaitFor([&] { return channelScope->status() == ChannelScopeState::Status::Ready; }, 10000))
            return nullptr;
        page = std::make_unique<ChannelPageState>();
        page->setChannelScope(channelScope.get());
        return page.get();
    }
    // Builds the scope for the route on top and, when it shows a thread, the thread page.
    ThreadPageState *attachThread() {
        thread.reset();
        threadScope = std::make_unique<ChannelScopeState>();
        threadScope->setRoute(navigator->current());
        if (!QTest::qWaitFor([&] { return threadScope->status() == ChannelScopeState::Status::Ready; }, 10000) ||
            !threadScope->showsThread())
            return nullptr;
        thread = std::make_unique<ThreadPageState>();
        thread->setChannelScope(threadScope.get());
        return thread.get();
    }
    // Ids of the thread's shown replies, oldest first.
    QStringList threadIds() const {
        QStringList ids;
        for (int row = thread->messages()->rowCount() - 1; row >= 0; --row)
            ids << thread->messages()->messageIdAt(row);
        return ids;
    }
    chatkit::ChannelState *state() const { return page && page->channel() ? page->channel()->state() : nullptr; }
    QString userId() const { return client->currentUserId(); }

    // Ids of the shown messages, oldest first.
    QStringList shownIds() const {
        QStringList ids;
        for (int row = page->messages()->rowCount() - 1; row >= 0; --row)
            ids << page->messages()->messageIdAt(row);
        return ids;
    }
    QVariant role(const QString &messageId, int role) const {
        const int row = page->messages()->rowOf(messageId);
        return row < 0 ? QVariant() : page->messages()->data(page->messages()->index(row), role);
    }
    QStringList actionKeys(const QString &messageId) const {
        QStringList keys;
        for (const QVariant &a : page->messageActions(messageId))
            keys << a.toMap().value(QStringLiteral("key")).toString();
        return keys;
    }
    QString actionLabel(const QString &messageId, const QString &key) const {
        for (const QVariant &a : page->messageActions(messageId))
            if (a.toMap().value(QStringLiteral("key")).toString() == key)
                return a.toMap().value(QStringLiteral("label")).toString() + QStringLiteral(" / ") +
                       a.toMap().value(QStringLiteral("color")).toString();
        return {};
    }
    // Runs a menu action and waits until it finished.
    bool run(const QString &messageId, const QString &key) {
        QSignalSpy closed(page.get(), &ChannelPageState::closeContextMenu);
        QSignalSpy finished(page.get(), &ChannelPageState::actionFinished);
        page->runMessageAction(messageId, key);
        return closed.count() == 1 && (finished.count() > 0 || finished.wait(10000));
    }
};
