#pragma once
// The Stream chat service on the devserver: REST and WebSocket /connect, its users kept
// in step with the account server, and its demo data.

#include "context.h"

#include <memory>

namespace dev {

namespace chat {
class ChatService;
class Api;
}  // namespace chat

class ChatModule : public Module {
public:
    explicit ChatModule(Context &context);
    ~ChatModule() override;
    void seedDemo(const QList<AccountInfo> &accounts) override;

private:
    std::unique_ptr<chat::ChatService> m_service;
    std::unique_ptr<chat::Api> m_api;
};

}  // namespace dev
