#pragma once
// Registration of this installation for push delivery. The program has no working push
// service: the registrar it uses asks the Firebase client for its default app, which was
// never initialised, and fails the way that client does. A real registrar returns the
// device's push token.

#include <QCoroTask>
#include <QString>

#include <stdexcept>

// The failure of a push registration, with the push client's message.
class PushRegistrationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PushRegistrar {
public:
    virtual ~PushRegistrar() = default;
    // The push token of this installation; throws PushRegistrationError on failure.
    virtual QCoro::Task<QString> registerDevice() = 0;
    // The push provider's name as the chat service knows it ("firebase").
    virtual QString provider() const = 0;
};

// Firebase Cloud Messaging without an initialised default app.
class FirebasePushRegistrar : public PushRegistrar {
public:
    static constexpr const char *noDefaultApp =
        "[core/no-app] No Firebase App '[DEFAULT]' has been created - call Firebase.initializeApp()";

    QCoro::Task<QString> registerDevice() override;
    QString provider() const override { return QStringLiteral("firebase"); }
};
