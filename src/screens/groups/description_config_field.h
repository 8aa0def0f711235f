#pragma once
// One text field of a channel's custom data edited in place (the description, the join
// link). The editor follows the stored value only when that key's value changes, so a
// report about other custom data keeps unsaved text. A missing value differs from every
// text, the empty one included, so ✕ and ✓ show until something is stored.
//
// Saving sends a partial update; a failed or refused one puts the stored value back
// into the editor and says why in a snack bar.

#include "screen_state.h"

#include <QCoroTask>
#include <QPointer>

#include <optional>

#include "chatkit/core/custom_data.h"

namespace chatkit {
class Channel;
}

class ChannelTextField : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the base of the description and join-link panels")
    Q_PROPERTY(chatkit::Channel *channel READ channel WRITE setChannel NOTIFY channelChanged)
    Q_PROPERTY(QString editor READ editor WRITE setEditor NOTIFY editorChanged)
    Q_PROPERTY(bool differs READ differs NOTIFY editorChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
public:
    ChannelTextField(std::string key, QObject *parent);

    chatkit::Channel *channel() const { return m_channel; }
    void setChannel(chatkit::Channel *channel);
    QString editor() const { return m_editor; }
    void setEditor(const QString &text);
    bool differs() const { return !m_stored || *m_stored != m_editor; }
    bool saving() const { return m_saving; }
    // The value the service reports, none when absent or not a text.
    std::optional<QString> stored() const { return m_stored; }

    // ✕: the stored value (or empty text) back into the editor.
    Q_INVOKABLE void revert();
    // ✓ and Enter.
    Q_INVOKABLE void save();
    QCoro::Task<bool> saveEditor();

signals:
    void channelChanged();
    void editorChanged();
    void savingChanged();
    // The view takes the focus away from the field.
    void focusReleased();
    // Custom data other than the edited key may have changed.
    void customDataChanged();

protected:
    // Sends one partial update while `saving`; on failure the editor shows the stored
    // value again and the reason is reported. True when the service took it.
    QCoro::Task<bool> update(chatkit::Json set, QStringList unset);
    void setSaving(bool saving);

private:
    void follow();

    std::string m_key;
    QPointer<chatkit::Channel> m_channel;
    QMetaObject::Connection m_follow;
    std::optional<QString> m_stored;
    QString m_editor;
    bool m_saving = false;
};
