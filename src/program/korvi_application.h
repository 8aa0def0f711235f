#pragma once
// The application object: an exception that escapes an event handler reaches error
// reporting instead of ending the program. A widgets application, for the tray icon.

#include <QApplication>

class KorviApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override;
};
