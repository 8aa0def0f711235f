#pragma once
// A program environment for state classes: the devserver, the settings that point at it,
// the texts, an in-memory secure store, scratch preferences, answered dialogs, and a
// reporter that sends to the devserver.

#include "devserver_fixture.h"

#include "app_config.h"
#include "app_localizations.h"
#include "dialogs/dialogs.h"
#include "error_reporter.h"
#include "navigator.h"
#include "preferences.h"
#include "secure_store.h"

#include <QTemporaryDir>

#include <memory>

class KorviChatClient;
class KorviFeedClient;
class Scope;
struct HomePageArgs;

// Answers every confirmation with `confirmAnswer` and records what was asked.
class ScriptedDialogs : public Dialogs {
public:
    bool confirmAnswer = true;
    QStringList asked;
    int progressShows = 0;

    QCoro::Task<bool> confirm(QString title, QString question, QString acceptText, QString cancelText,
                              QString /*iconName*/ = {}) override {
        asked << title + QStringLiteral(" | ") + question + QStringLiteral(" | ") + acceptText + QStringLiteral(" | ") + cancelText;
        co_return confirmAnswer;
    }
    QCoro::Task<> inform(QString title, QString details, QString buttonText) override {
        asked << title + QStringLiteral(" | ") + details + QStringLiteral(" | ") + buttonText;
        co_return;
    }
    void showProgress() override {
        ++progressShows;
        Dialogs::showProgress();
    }

    // Alerts as "title | message | button", snack bars by text, in order.
    QStringList alerts;
    QStringList snackBars;
    // What the file dialog answers (empty: cancelled).
    QString nextFile;
    QCoro::Task<> alert(QString title, QString message, QString buttonText) override {
        alerts << title + QStringLiteral(" | ") + message + QStringLiteral(" | ") + buttonText;
        co_return;
    }
    void showSnackBar(const QString &text, int seconds, bool spinner = false) override {
        snackBars << text;
        Dialogs::showSnackBar(text, seconds, spinner);
    }
    QCoro::Task<QString> pickFile(FileKind /*kind*/) override { co_return nextFile; }
};

// An in-memory store whose reads wait, while gated, until it is opened.
class GatedSecureStore : public platform::MemorySecureStore {
    Q_OBJECT
public:
    bool gated = false;
    QCoro::Task<std::optional<QString>> read(QString key) override;
signals:
    void opened();
};

class Harness {
    QTemporaryDir m_dir;  // first: the stores below live in it

public:
    Harness();
    ~Harness();

    // The folder of the settings file and the kept error reports.
    QString dataDir() const { return m_dir.path(); }

    // Starts the devserver and points the program's settings at it.
    bool start(QString *error);

    DevServerFixture server{{QStringLiteral("--seed"), QStringLiteral("demo")}};
    // The run's settings, pointed at the devserver by start(); tests may change them, and
    // the clients and pages made afterwards follow.
    AppConfig config;
    std::unique_ptr<AppLocalizations> texts = AppLocalizations::forSystem();
    platform::MemorySecureStore store;
    std::unique_ptr<platform::Preferences> preferences;
    std::unique_ptr<platform::ErrorReporter> reporter;

    // Signs a demo account in on the account server and keeps the sign-in in the store as
    // the login does; `edit` may change the record first.
    void storeSignIn(const QString &username,
                     const std::function<void(nlohmann::ordered_json &)> &edit = {});
    // Error events the devserver received, newest last.
    nlohmann::ordered_json errorEvents();
    // The "page" hint of the newest error event.
    QString lastErrorPage();
    // Requests the devserver received with this method and path.
    int requestCount(const QString &method, const QString &path);
    // Chat sockets the devserver holds open for this user.
    int chatConnections(const QString &userId);

    KorviChatClient *makeChatClient(const QString &apiKey);
    // A chat client of the demo member, signed in on the account server and connected.
    KorviChatClient *connectedChatClient(const QString &username, QObject *parent);
    KorviFeedClient *makeFeedClient(const QString &apiKey);
};

// The top of the program as the shell builds it: the shell's scope with the harness's
// settings, texts, reporter, store, preferences and scripted dialogs, and the top-level
// navigator.
struct TopFrame {
    explicit TopFrame(Harness &harness);
    ~TopFrame();

    std::unique_ptr<QObject> owner;  // owns the dialogs, the scope and what tests hang on it
    ScriptedDialogs *dialogs = nullptr;
    Scope *scope = nullptr;
    std::unique_ptr<Navigator> navigator;  // goes first, while the scope still stands
};

// The harness started, with its top frame: the start of most shell and screen tests.
struct StartedFrame {
    std::unique_ptr<Harness> h;
    std::unique_ptr<TopFrame> frame;

    // False with the reason when the devserver did not start.
    bool start(QString *error);
    // The frame goes first, while the harness it uses still stands.
    void stop();

    // Pushes `routeName` on the top navigator and makes the page's state on that route.
    template <typename State>
    State *openPage(const QString &routeName, const QVariant &args = {}) {
        frame->navigator->pushNamed(routeName, args);
        auto *state = new State(frame->owner.get());
        state->setRoute(frame->navigator->current());
        return state;
    }
    // Signs out from the user center of the home page that shows these clients, with the
    // confirmation answered as the scripted dialogs answer it.
    void signOut(const HomePageArgs &args);
};
