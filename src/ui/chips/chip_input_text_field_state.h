#pragma once
// What a recipients field holds: its chips, an ordered set of items (insertion order
// kept), and whether adding is paused (the input line hidden). The field's owner calls
// the operations; the view draws the chips and moves the input's focus as told.
//
// Items are QVariants. Two items are the same when their keys are equal: by default the
// "id" of a map or of a gadget (a user record), else the item's text.

#include <QObject>
#include <QQmlEngine>
#include <QVariantList>

#include <functional>

class ChipInputTextFieldState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList items READ items NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(bool paused READ paused NOTIFY changed)
public:
    using KeyOf = std::function<QString(const QVariant &)>;

    explicit ChipInputTextFieldState(QObject *parent = nullptr);

    QVariantList items() const { return m_items; }
    int count() const { return static_cast<int>(m_items.size()); }
    bool paused() const { return m_paused; }
    void setKeyOf(KeyOf keyOf) { m_keyOf = std::move(keyOf); }
    static QString defaultKey(const QVariant &item);

    Q_INVOKABLE bool contains(const QVariant &item) const { return indexOf(item) >= 0; }
    // Adds the chip (nothing when it is there already), then reports it added.
    Q_INVOKABLE void addItem(const QVariant &item);
    // Removes the chip; when it was the last one, input resumes in the same change. Then
    // reports it removed. Nothing for an item that has no chip.
    Q_INVOKABLE void removeItem(const QVariant &item);
    // Removes the newest chip (Backspace in an empty input).
    Q_INVOKABLE void removeLastItem();
    // Hides the input line; in every case the input loses the focus.
    Q_INVOKABLE void pauseItemAddition();
    // Shows the input line; in every case the input takes the focus.
    Q_INVOKABLE void resumeItemAddition();

signals:
    // Items or the paused flag changed: one signal per operation, so a view redraws once.
    void changed();
    void chipAdded(const QVariant &item);
    void chipRemoved(const QVariant &item);
    // The view gives the input line the focus (true) or takes it away (false).
    void inputFocusRequested(bool focus);

private:
    int indexOf(const QVariant &item) const;

    QVariantList m_items;
    bool m_paused = false;
    KeyOf m_keyOf = &ChipInputTextFieldState::defaultKey;
};
