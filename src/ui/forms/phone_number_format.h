#pragma once
// The phone field's country list and as-you-type formatting, for PhoneNumberField.qml.

#include <QObject>
#include <QQmlEngine>
#include <QVariantList>

class PhoneNumberFormat : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // The countries whose name, code or calling code contains `filter` (case-insensitive),
    // by name: each {"region", "name", "callingCode"}.
    Q_INVOKABLE QVariantList countries(const QString &filter = {}) const;
    // "+1" for "US"; empty for an unknown region.
    Q_INVOKABLE QString callingCodeText(const QString &region) const;
    // The text formatted as the country writes it.
    Q_INVOKABLE QString formatted(const QString &region, const QString &text) const;
};
