#pragma once
// Asks for one line of text on TextInputPage, pushed on `navigator` like any page, and
// waits until it closes: the entered text, or none when the member went back.

#include <QCoroTask>
#include <QString>

#include <optional>

class AppLocalizations;
class Navigator;

inline const QString kTextInputRoute = QStringLiteral("TextInputPage");

QCoro::Task<std::optional<QString>> askText(Navigator &navigator, QString title, QString initialText,
                                            const AppLocalizations &texts);
