#include "app_routes.h"

#include <stdexcept>

namespace {

enum class Settings { Given, NameOnly };

struct Entry {
    const char *name;
    const char *page;  // QML file under qrc:/qt/qml/
    Settings settings;
};

// In comparison order. Screens join this table as they are built.
const Entry kTable[] = {
    {"/login_page", "Korvi/App/shell/LoginPlaceholderPage.qml", Settings::NameOnly},
};

}  // namespace

std::unique_ptr<PageRoute> AppRoutes::generateRoute(const RouteSettings &settings) {
    for (const Entry &entry : kTable) {
        if (settings.name != QLatin1String(entry.name))
            continue;
        RouteSettings given = settings;
        if (entry.settings == Settings::NameOnly)
            given.arguments = QVariant();
        return std::make_unique<PageRoute>(given, QUrl(QStringLiteral("qrc:/qt/qml/") + QLatin1String(entry.page)));
    }
    return nullptr;
}

QStringList AppRoutes::names() {
    QStringList out;
    for (const Entry &entry : kTable)
        out << QLatin1String(entry.name);
    return out;
}
