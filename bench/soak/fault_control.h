#pragma once
// The devserver's fault switches as the soak uses them, called without blocking so that
// the clients under test keep running while a fault is armed: socket drops, lost and
// delayed frames, failing REST calls; and the service's own record of a channel's
// messages, read past the clients.

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QStringList>
#include <QUrl>

#include <nlohmann/json.hpp>

struct ServiceLogin {
    QString apiKey;
    QString userId;
    QString token;
};

class FaultControl {
public:
    explicit FaultControl(QUrl baseUrl) : m_base(std::move(baseUrl)) {}

    // Closes the user's sockets with `code`, or cuts them (`abort`); how many there were.
    QCoro::Task<int> drop(QString userId, int code, bool abort);
    // The next `count` frames to the user are lost (`lose`) or held `delayMs`.
    QCoro::Task<> frames(QString userId, int count, bool lose, int delayMs);
    // The next `count` chat REST calls under `prefix` (or to exactly `path`) fail with `status`.
    QCoro::Task<> restFailures(int count, int status, QString prefix, QString path);
    // Forgets every armed frame and REST fault.
    QCoro::Task<> clear();

    // Every message of a channel as the service stores them, oldest first: (id, user id).
    QCoro::Task<QList<QPair<QString, QString>>> storedMessages(ServiceLogin login, QString type, QString id);

private:
    QCoro::Task<nlohmann::json> call(QByteArray method, QString path, nlohmann::json body, QByteArray token = {},
                                     QString query = {});

    QUrl m_base;
    QNetworkAccessManager m_network;
};
