#pragma once
// One page on a navigator's stack: its route settings (name and arguments), the view
// that draws it, and the properties that view is created with.

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

#include <functional>

class Navigator;

struct RouteSettings {
    QString name;
    QVariant arguments;  // invalid when none were given
};

class PageRoute : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by a navigator")
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QVariant arguments READ arguments CONSTANT)
    Q_PROPERTY(QUrl page READ page CONSTANT)
    Q_PROPERTY(QVariantMap properties READ properties CONSTANT)
    Q_PROPERTY(Navigator *navigator READ navigator CONSTANT)
    Q_PROPERTY(QObject *scope READ scope CONSTANT)
public:
    PageRoute(RouteSettings settings, QUrl page, QVariantMap properties = {});

    QString name() const { return m_settings.name; }
    QVariant arguments() const { return m_settings.arguments; }
    const RouteSettings &settings() const { return m_settings; }
    QUrl page() const { return m_page; }
    QVariantMap properties() const { return m_properties; }
    Navigator *navigator() const { return m_navigator; }
    // The services of the navigator that shows this page (see Navigator::scope).
    QObject *scope() const;

    // Parts of the page may take the back action before the page is left (a search
    // clears its text instead). A handler returns true when it took it; each stays
    // until its owner is destroyed.
    using BackHandler = std::function<bool()>;
    void addBackHandler(QObject *owner, BackHandler handler);
    // Offers the back action to the handlers; true when one took it.
    bool handleBack();

signals:
    // Emitted once, when the route leaves its navigator (popped or removed), with the
    // result given to pop (invalid for a removal).
    void finished(const QVariant &result);

private:
    friend class Navigator;
    RouteSettings m_settings;
    QUrl m_page;
    QVariantMap m_properties;
    Navigator *m_navigator = nullptr;  // the navigator owns its routes
    QList<QPair<QPointer<QObject>, BackHandler>> m_backHandlers;
    bool m_finished = false;
};
