/*
 * One soak member: it owns a chat client, an offline store in its own temporary folder, and a loop
 * that sends one message at a time. The loop awaits each send, and when the send throws, it falls
 * back to untilAccepted. The id then goes into m_sentIds, or m_stuck grows. For recovery timing,
 * expectRecovery sets m_awaiting and starts m_since. The client's connectionRecovered reaches
 * onRecovered, which records the time only while a recovery is awaited.
 */
#include "soak_side.h"

#include "chatkit/client/channel.h"
#include "chatkit/core/error.h"
#include "chatkit/core/ids.h"

#include <QCoroTimer>
#include <QRandomGenerator>

#include <chrono>

using namespace std::chrono_literals;

SoakSide::SoakSide(SideLogin login, const QString &apiKey, chatkit::ChatClientOptions options)
    : m_login(std::move(login)) {
    // The store is created first and handed to the client as a raw pointer, so it must outlive the
    // client.
    m_store = std::make_unique<chatkit::SqlitePersistenceClient>(m_dir.path());
    m_client = std::make_unique<chatkit::ChatClient>(apiKey, std::move(options));
    m_client->setPersistenceClient(m_store.get());
    QObject::connect(m_client.get(), &chatkit::ChatClient::connectionRecovered, this, &SoakSide::onRecovered);
}

SoakSide::~SoakSide() {
    // Destroys the client, which points at m_store, before the store and the folder go.
    m_client.reset();
}

QCoro::Task<> SoakSide::connect() {
    chatkit::User user;
    user.id = m_login.userId;
    user.name = m_login.name;
    co_await m_client->connectUser(user, m_login.token);
}

QCoro::Task<> SoakSide::join(QString channelId, QStringList memberIds) {
    nlohmann::ordered_json members = nlohmann::ordered_json::array();
    for (const QString &id : memberIds)
        members.push_back(id.toStdString());
    nlohmann::ordered_json data = nlohmann::ordered_json::object();
    data["members"] = members;
    const chatkit::CustomData custom(data);
    m_channel = m_client->channel(QStringLiteral("messaging"), channelId, custom);
    chatkit::ChannelQueryOptions options;
    options.watch = true;
    co_await m_channel->watch(options);
}

QCoro::Task<> SoakSide::sendLoop(int pauseMinMs, int pauseMaxMs) {
    m_sending = true;
    while (m_sending) {
        chatkit::Message message;
        // The id is set here so the message can still be found in the state when the send throws.
        message.id = chatkit::newMessageId(m_login.userId);
        // Numbers start at 1 and count stuck messages too.
        message.setText(QStringLiteral("%1 #%2").arg(m_login.name).arg(++m_number));
        const QString id = message.id;
        bool accepted = false;
        try {
            co_await m_channel->sendMessage(message);
            accepted = true;
        } catch (const chatkit::ChatError &) {
        }
        // A thrown ChatError does not mean the message is lost: untilAccepted watches the state
        // for it.
        if (!accepted)
            accepted = co_await untilAccepted(id);
        if (accepted)
            m_sentIds.append(id);
        else
            ++m_stuck;
        // The global generator is not seeded, so pauses differ between runs with the same seed.
        const int pause = int(QRandomGenerator::global()->bounded(pauseMinMs, pauseMaxMs + 1));
        co_await QCoro::sleepFor(std::chrono::milliseconds(pause));
    }
}

// A send that failed is sent again by the client's outbox after a reconnect; a person
// would tap "retry" too. Either way it is in once the state shows it delivered.
QCoro::Task<bool> SoakSide::untilAccepted(QString messageId) {
    QElapsedTimer waited;
    waited.start();
    // Polls every 300 ms for up to 120 s. It retries only a message marked Failed while connected;
    // one still pending is simply waited on.
    while (waited.elapsed() < 120000) {
        co_await QCoro::sleepFor(300ms);
        const chatkit::ChannelState *state = m_channel->state();
        const chatkit::Message *known = state ? state->findMessage(messageId) : nullptr;
        if (known && known->status == chatkit::Message::Status::Sent)
            co_return true;
        if (known && known->status == chatkit::Message::Status::Failed && m_client->isConnected()) {
            try {
                co_await m_channel->retryMessage(messageId);
            } catch (const chatkit::ChatError &) {
            }
        }
    }
    qWarning() << m_login.name << "gave up on message" << messageId;
    co_return false;
}

void SoakSide::expectRecovery() {
    m_awaiting = true;
    m_since.start();
}

void SoakSide::onRecovered() {
    // Recoveries nobody asked for, including those after cancelRecovery, are neither counted nor
    // signalled.
    if (!m_awaiting)
        return;
    m_awaiting = false;
    const qint64 ms = m_since.elapsed();
    ++m_recoveries;
    m_totalMs += ms;
    m_longestMs = std::max(m_longestMs, ms);
    emit recovered();
}
