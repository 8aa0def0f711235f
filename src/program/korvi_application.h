#pragma once
// The application object: an exception that escapes an event handler reaches error
// reporting instead of ending the program.

#include <QGuiApplication>

class KorviApplication : public QGuiApplication {
public:
    using QGuiApplication::QGuiApplication;
    bool notify(QObject *receiver, QEvent *event) override;
};
