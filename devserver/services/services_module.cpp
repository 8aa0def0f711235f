/*
 * Serves the advertisement configuration file and its images, plus a Sentry-style error sink, on
 * the shared server. The ad configuration is a stored setting: seedDemo writes a default, the test
 * endpoint can replace it with any body and status, and adConfig serves it with relative image
 * paths made absolute. envelope accepts only the key built into sentryDsn and stores each event
 * item, which the test endpoint lists in arrival order. The key is kept in the store, so a reused
 * data file keeps the same DSN.
 */
#include "services_module.h"

#include "util.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRegularExpression>

namespace dev {

namespace {
constexpr auto kProject = "1";

// Draws six translucent circles evenly spaced along the middle, each with a radius of a quarter of
// the height. For the 728×90 banner they sit at x = 104, 208 and onward, with a radius of 22.
QByteArray drawAdImage(int width, int height, QColor from, QColor to) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 60));
    for (int i = 0; i < 6; ++i)
        painter.drawEllipse(QPoint(width * (i + 1) / 7, height / 2), height / 4, height / 4);
    painter.end();
    return pngBytes(image);
}
}  // namespace

ServicesModule::ServicesModule(Context &context) : m_ctx(context) {
    m_ctx.db.migrate(QStringLiteral("services"), {QStringLiteral(R"(
        CREATE TABLE error_events (id INTEGER PRIMARY KEY AUTOINCREMENT, received_at TEXT NOT NULL,
                                   event TEXT NOT NULL))")});
    if (auto key = m_ctx.db.setting(QStringLiteral("sentry_key"))) {
        m_sentryKey = *key;
    } else {
        // The random token is decoded and re-encoded as hex, so the key only ever holds characters
        // that envelope's [0-9a-f]+ pattern can capture.
        m_sentryKey = QString::fromLatin1(QByteArray::fromBase64(randomToken(12).toLatin1(),
                                                                 QByteArray::Base64UrlEncoding).toHex());
        m_ctx.db.setSetting(QStringLiteral("sentry_key"), m_sentryKey);
    }
    // bind turns a member-function pointer into a route handler that captures this.
    auto bind = [this](auto method) { return [this, method](const HttpRequest &r) { return (this->*method)(r); }; };
    m_ctx.server.route("GET", QStringLiteral("/ads/config.json"), bind(&ServicesModule::adConfig));
    m_ctx.server.route("GET", QStringLiteral("/ads/(banner|splash)\\.png"), bind(&ServicesModule::adImage));
    // The trailing "/?" lets the envelope path be given with or without a final slash.
    m_ctx.server.route("POST", QStringLiteral("/api/%1/envelope/?").arg(QLatin1String(kProject)),
                       bind(&ServicesModule::envelope));
    if (m_ctx.testEndpoints) {
        m_ctx.server.route("GET", QStringLiteral("/_test/errors"), bind(&ServicesModule::testErrors));
        m_ctx.server.route("PUT", QStringLiteral("/_test/ads/config"), bind(&ServicesModule::testSetAdConfig));
    }
}

QString ServicesModule::sentryDsn() const {
    QString base = m_ctx.server.baseUrl();
    base.replace(QStringLiteral("http://"), QStringLiteral("http://%1@").arg(m_sentryKey));
    return base + QLatin1Char('/') + QLatin1String(kProject);
}

void ServicesModule::seedDemo(const QList<AccountInfo> &) {
    // A stored configuration, including one set through the test endpoint, is left as it is.
    if (m_ctx.db.setting(QStringLiteral("ad_config")))
        return;
    // Addresses are written relative to the server; adConfig makes them absolute.
    const Json config{
        {"splash", {{"imgUrl", "/ads/splash.png"}, {"linkUrl", "https://example.org/"},
                    {"interval", 86400000000LL}, {"duration", 3000000}}},
        {"banner", {{"imgUrl", "/ads/banner.png"}, {"linkUrl", "https://example.org/"}, {"height", 90}}}};
    m_ctx.db.setSetting(QStringLiteral("ad_config"), QString::fromStdString(config.dump()));
}

HttpResponse ServicesModule::adConfig(const HttpRequest &) {
    const auto stored = m_ctx.db.setting(QStringLiteral("ad_config"));
    if (!stored)
        return HttpResponse::json(200, Json::object());
    // The status stored by the test endpoint is used, or 200 when none is stored.
    const int status = m_ctx.db.setting(QStringLiteral("ad_config_status")).value_or(QStringLiteral("200")).toInt();
    QString text = *stored;
    // Only quoted values that begin with "/ads/ get the base URL, so absolute link addresses are
    // left unchanged.
    text.replace(QStringLiteral("\"/ads/"), QStringLiteral("\"%1/ads/").arg(m_ctx.server.baseUrl()));
    return HttpResponse::bytes(status, text.toUtf8(), "application/json");
}

HttpResponse ServicesModule::adImage(const HttpRequest &request) {
    // The route allows only "banner" or "splash", so any capture other than "banner" draws the
    // splash image.
    const bool banner = request.captures.value(0) == QLatin1String("banner");
    return HttpResponse::bytes(200, banner ? drawAdImage(728, 90, QColor(0x1e88e5), QColor(0x8e24aa))
                                           : drawAdImage(800, 1200, QColor(0x00897b), QColor(0x283593)),
                               "image/png");
}

HttpResponse ServicesModule::envelope(const HttpRequest &request) {
    static const QRegularExpression keyRe(QStringLiteral("sentry_key=([0-9a-f]+)"));
    const QString auth = QString::fromLatin1(request.header("x-sentry-auth"));
    // The key is read from the X-Sentry-Auth header when it holds one, and otherwise from the
    // sentry_key query value.
    const QString key = keyRe.match(auth).hasMatch() ? keyRe.match(auth).captured(1)
                                                     : request.queryValue(QStringLiteral("sentry_key"));
    if (key != m_sentryKey)
        return HttpResponse::json(401, {{"detail", "bad sentry_key"}});
    // An envelope is newline-separated: a header, then item headers each followed by a payload.
    const QList<QByteArray> lines = request.body.split('\n');
    // An envelope must hold at least a header line, one item header and its payload.
    if (lines.size() < 3)
        return HttpResponse::json(400, {{"detail", "invalid envelope"}});
    const auto header = Json::parse(lines[0].toStdString(), nullptr, false);
    if (!header.is_object())
        return HttpResponse::json(400, {{"detail", "invalid envelope header"}});
    // Lines are read in pairs of item header and payload. A body ending in a newline gives a
    // trailing empty line, which the i + 1 bound skips. Items whose type is not "event" are passed
    // over. A malformed pair stops with 400, but rows already inserted for earlier events in the
    // same envelope stay stored.
    for (int i = 1; i + 1 < lines.size(); i += 2) {
        const auto item = Json::parse(lines[i].toStdString(), nullptr, false);
        if (!item.is_object())
            return HttpResponse::json(400, {{"detail", "invalid item header"}});
        if (item.value("type", std::string()) != "event")
            continue;
        const auto event = Json::parse(lines[i + 1].toStdString(), nullptr, false);
        if (!event.is_object())
            return HttpResponse::json(400, {{"detail", "invalid event"}});
        m_ctx.db.exec(QStringLiteral("INSERT INTO error_events(received_at, event) VALUES(?, ?)"),
                      {isoNow(), QString::fromStdString(event.dump())});
    }
    // The reply echoes the envelope header's event_id, or an empty string when there is none.
    return HttpResponse::json(200, {{"id", header.value("event_id", std::string())}});
}

HttpResponse ServicesModule::testErrors(const HttpRequest &) {
    Json events = Json::array();
    QSqlQuery q = m_ctx.db.exec(QStringLiteral("SELECT event FROM error_events ORDER BY id"));
    while (q.next())
        events.push_back(Json::parse(q.value(0).toString().toStdString()));
    return HttpResponse::json(200, {{"events", events}});
}

HttpResponse ServicesModule::testSetAdConfig(const HttpRequest &request) {
    // ?status=N answers the file with that status; ?raw=1 keeps a body that is not JSON.
    bool statusGiven = false;
    // When status is missing or not a number, statusGiven stays false and 200 is stored.
    const int status = request.queryValue(QStringLiteral("status")).toInt(&statusGiven);
    if (statusGiven && (status < 100 || status > 599))
        return HttpResponse::json(400, {{"error", "status must be 100..599"}});
    const bool raw = request.queryValue(QStringLiteral("raw")) == QLatin1String("1");
    QString text;
    if (raw) {
        // The raw body is stored exactly as sent, so adConfig can be made to serve text that is
        // not JSON.
        text = QString::fromUtf8(request.body);
    } else {
        const auto config = Json::parse(request.body.toStdString(), nullptr, false);
        if (config.is_discarded())
            return HttpResponse::json(400, {{"error", "not JSON"}});
        text = QString::fromStdString(config.dump());
    }
    m_ctx.db.setSetting(QStringLiteral("ad_config"), text);
    m_ctx.db.setSetting(QStringLiteral("ad_config_status"), QString::number(statusGiven ? status : 200));
    return HttpResponse::json(200, {{"ok", true}});
}

}  // namespace dev
