#pragma once
// The join link of a public group (custom data "joinLink"). Only a group whose "public"
// is true shows it; the "Pro Channel" switch stores the organisation's default link or
// removes the key, and while a link is stored it can be edited like the description.

#include "description_config_field.h"

class JoinLinkConfigState : public ChannelTextField {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool shown READ shown NOTIFY customDataChanged)
    Q_PROPERTY(bool proChannel READ proChannel NOTIFY editorChanged)
public:
    explicit JoinLinkConfigState(QObject *parent = nullptr);

    // The channel is public.
    bool shown() const;
    // A join link is stored.
    bool proChannel() const { return stored().has_value(); }

    // Stores the default join link (on) or removes the key (off); ignored while saving.
    Q_INVOKABLE void setProChannel(bool on);
    QCoro::Task<bool> switchProChannel(bool on);
};
