#pragma once
// The group's description, edited in place (custom data "description").

#include "description_config_field.h"

class DescriptionConfigState : public ChannelTextField {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit DescriptionConfigState(QObject *parent = nullptr) : ChannelTextField("description", parent) {}
};
