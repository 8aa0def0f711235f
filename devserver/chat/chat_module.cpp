/*
 * Builds the chat module from the devserver context: reads its settings from the chat config
 * section, then creates the service, an Api over it and the routes. Demo seeding passes the
 * accounts on to the service.
 */
#include "chat_module.h"

#include "chat_demo.h"
#include "chat_routes.h"

#include "config_reader.h"

namespace dev {

ChatModule::ChatModule(Context &context) {
    chat::ChatSettings settings;
    platform::ConfigReader reader(context.config.chat, QStringLiteral("chat"));
    reader.integer("health_check_seconds", settings.healthCheckSeconds);
    reader.integer("max_message_length", settings.maxMessageLength);
    // Any config error stops construction, with all errors joined by newlines.
    if (!reader.finish())
        throw std::runtime_error(reader.errors().join(QLatin1Char('\n')).toStdString());
    m_service = std::make_unique<chat::ChatService>(context, settings);
    // The Api takes the service by reference. m_service is declared first, so it is made first and
    // destroyed last.
    m_api = std::make_unique<chat::Api>(*m_service);
    chat::registerRoutes(*m_api, context.testEndpoints);
}

ChatModule::~ChatModule() = default;

void ChatModule::seedDemo(const QList<AccountInfo> &accounts) {
    chat::seedDemoChat(*m_service, accounts);
}

}  // namespace dev
