/*
 * Pushes TextInputPage as a page route with the title, starting text and localized OK and back
 * labels, then suspends until that route emits finished and turns the value it sent into the
 * result.
 */
#include "group_settings_text_input.h"

#include "app_localizations.h"
#include "navigator.h"
#include "signal_awaiter.h"

#include <QPointer>

#include <memory>

QCoro::Task<std::optional<QString>> askText(Navigator &navigator, QString title, QString initialText,
                                            const AppLocalizations &texts) {
    QVariantMap properties{{QStringLiteral("title"), title},
                           {QStringLiteral("initialText"), initialText},
                           {QStringLiteral("okText"), texts.ok()},
                           {QStringLiteral("backText"), texts.back()}};
    QPointer<PageRoute> route = navigator.push(std::make_unique<PageRoute>(
        RouteSettings{kTextInputRoute, {}}, QUrl(QStringLiteral("qrc:/qt/qml/Korvi/Ui/forms/TextInputPage.qml")),
        properties));
    if (!route)
        co_return std::nullopt;
    auto result = std::make_shared<QVariant>();
    // Connected before the await, so the finished value lands in a holder shared by the lambda and
    // this coroutine.
    QObject::connect(route, &PageRoute::finished, route, [result](const QVariant &value) { *result = value; });
    co_await platform::nextSignal(route.data(), &PageRoute::finished);
    // Any value that is not a string, an empty one included, counts as no answer.
    if (result->typeId() != QMetaType::QString)
        co_return std::nullopt;
    co_return result->toString();
}
