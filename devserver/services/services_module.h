#pragma once
// Small outside services the client talks to besides the two Stream services and the
// account server: the advertisement configuration file in cloud storage, and an
// error-report sink that speaks the Sentry envelope protocol.

#include "context.h"

namespace dev {

class ServicesModule : public Module {
public:
    explicit ServicesModule(Context &context);
    void seedDemo(const QList<AccountInfo> &accounts) override;

    // The DSN under which the sink accepts reports.
    QString sentryDsn() const;

private:
    HttpResponse adConfig(const HttpRequest &request);
    HttpResponse adImage(const HttpRequest &request);
    HttpResponse envelope(const HttpRequest &request);
    HttpResponse testErrors(const HttpRequest &request);
    HttpResponse testSetAdConfig(const HttpRequest &request);

    Context &m_ctx;
    QString m_sentryKey;
};

}  // namespace dev
