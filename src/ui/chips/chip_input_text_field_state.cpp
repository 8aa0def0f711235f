/*
 * Holds a recipients field's chips as a list in which no two items share a key; keys come from
 * m_keyOf, which is defaultKey unless replaced. Each operation emits changed at most once, before
 * its chip or focus signal. Removing the last chip also clears the paused flag and asks for input
 * focus.
 */
#include "chip_input_text_field_state.h"

#include <QMetaProperty>

ChipInputTextFieldState::ChipInputTextFieldState(QObject *parent) : QObject(parent) {}

QString ChipInputTextFieldState::defaultKey(const QVariant &item) {
    if (item.typeId() == QMetaType::QVariantMap)
        return item.toMap().value(QStringLiteral("id")).toString();
    // A gadget's id is read through its meta-object directly from the stored value; QObject
    // pointers are excluded from this path.
    if (const QMetaObject *meta = item.metaType().metaObject(); meta && !(item.metaType().flags() & QMetaType::PointerToQObject)) {
        const int index = meta->indexOfProperty("id");
        if (index >= 0)
            return meta->property(index).readOnGadget(item.constData()).toString();
    }
    // Anything else is keyed by its text, so a plain string is its own key.
    return item.toString();
}

int ChipInputTextFieldState::indexOf(const QVariant &item) const {
    const QString key = m_keyOf(item);
    // A linear search that recomputes each item's key on every call.
    for (int i = 0; i < m_items.size(); ++i)
        if (m_keyOf(m_items.at(i)) == key)
            return i;
    return -1;
}

void ChipInputTextFieldState::addItem(const QVariant &item) {
    if (contains(item))
        return;
    m_items.append(item);
    emit changed();
    emit chipAdded(item);
}

void ChipInputTextFieldState::removeItem(const QVariant &item) {
    const int index = indexOf(item);
    if (index < 0)
        return;
    const QVariant removed = m_items.takeAt(index);
    // When the list becomes empty, input resumes within the same changed signal.
    const bool resume = m_items.isEmpty();
    if (resume)
        m_paused = false;
    emit changed();
    if (resume)
        emit inputFocusRequested(true);
    emit chipRemoved(removed);
}

void ChipInputTextFieldState::removeLastItem() {
    if (!m_items.isEmpty())
        removeItem(m_items.constLast());
}

void ChipInputTextFieldState::pauseItemAddition() {
    if (!m_paused) {
        m_paused = true;
        emit changed();
    }
    // The focus request is sent even when adding was already paused.
    emit inputFocusRequested(false);
}

void ChipInputTextFieldState::resumeItemAddition() {
    if (m_paused) {
        m_paused = false;
        emit changed();
    }
    emit inputFocusRequested(true);
}
