/*
 * Resolves each service by looking in this scope's Services first and then asking the parent
 * scope. With a home scope under the shell's scope, pages under the home navigator reach both the
 * member's clients and the program-wide services.
 */
#include "scope.h"

#include "dialogs/dialogs.h"
#include "preferences.h"
#include "secure_store.h"

#include <QtGlobal>

// Forward-declared types are QObjects; their headers live in areas that may be built later.
#include "chat/korvi_chat_client.h"
#include "feed/korvi_feed_client.h"
#include "navigator.h"

Scope::Scope(Services services, Scope *parentScope, QObject *parent)
    : QObject(parent), m_services(services), m_parentScope(parentScope) {}

// A null field falls through to the parent, and a missing service gives null at the root; a
// destroyed client reads as null through its QPointer and falls through too.
#define KORVI_SCOPE_LOOKUP(Type, getter, field)            \
    Type Scope::getter() const {                           \
        if (m_services.field)                              \
            return m_services.field;                       \
        return m_parentScope ? m_parentScope->getter() : nullptr; \
    }

KORVI_SCOPE_LOOKUP(platform::ErrorReporter *, reporter, reporter)
KORVI_SCOPE_LOOKUP(Dialogs *, dialogs, dialogs)
KORVI_SCOPE_LOOKUP(platform::Preferences *, preferences, preferences)
KORVI_SCOPE_LOOKUP(platform::SecureStore *, secureStore, secureStore)
KORVI_SCOPE_LOOKUP(Navigator *, topNavigator, topNavigator)
KORVI_SCOPE_LOOKUP(chatkit::PersistenceClient *, chatPersistence, chatPersistence)
KORVI_SCOPE_LOOKUP(KorviChatClient *, chatClient, chatClient)
KORVI_SCOPE_LOOKUP(KorviFeedClient *, feedClient, feedClient)
#undef KORVI_SCOPE_LOOKUP

template <typename T>
const T &Scope::held(const T *Services::*field) const {
    // Walks up to the first scope that holds the field, or to the root; the assertion then
    // requires it to be set, since a reference is returned.
    const Scope *scope = this;
    while (!(scope->m_services.*field) && scope->m_parentScope)
        scope = scope->m_parentScope;
    Q_ASSERT_X(scope->m_services.*field, "Scope", "the shell's scope holds the run's settings and texts");
    return *(scope->m_services.*field);
}

const AppConfig &Scope::config() const {
    return held(&Services::config);
}

const AppLocalizations &Scope::texts() const {
    return held(&Services::texts);
}

// True when any scope in the chain was made for a fresh sign-up.
bool Scope::freshSignUp() const {
    return m_services.freshSignUp || (m_parentScope && m_parentScope->freshSignUp());
}

// QObject-typed getters back the QML properties, which are declared as QObject rather than the
// forward-declared types.
QObject *Scope::dialogsObject() const { return dialogs(); }
QObject *Scope::preferencesObject() const { return preferences(); }
QObject *Scope::chatClientObject() const { return chatClient(); }
QObject *Scope::feedClientObject() const { return feedClient(); }
