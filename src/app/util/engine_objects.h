#pragma once
// Objects the program hands to a QML engine for the singletons that engine makes (the
// theme, the texts). They are kept on the engine itself, so each program has its own.

#include <QJSEngine>
#include <QObject>
#include <QQmlEngine>
#include <QVariant>

inline void setEngineObject(QQmlEngine &engine, const char *name, QObject *object) {
    engine.setProperty(name, QVariant::fromValue(object));
}

// The object kept under `name`, still owned by the program (never by the engine); none
// when the program gave none.
template <class T>
T *engineObject(QQmlEngine *engine, const char *name) {
    auto *object = engine ? qobject_cast<T *>(engine->property(name).template value<QObject *>()) : nullptr;
    if (object)
        QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
    return object;
}
