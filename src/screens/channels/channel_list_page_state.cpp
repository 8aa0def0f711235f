#include "channel_list_page_state.h"

#include "chat_user_model.h"

#include "chat/korvi_chat_client.h"

ChannelListPageState::ChannelListPageState(QObject *parent)
    : ScreenState(parent), m_user(new ChatUserModel(this)) {}

void ChannelListPageState::attached() {
    m_user->setClient(scope()->chatClient());
    // A member who signed up a moment ago starts on the public channels, once.
    if (!m_signUpChecked) {
        if (scope()->freshSignUp())
            m_currentTab = kChannels;
        m_signUpChecked = true;
        emit currentTabChanged();
    }
}

void ChannelListPageState::setCurrentTab(int tab) {
    if (tab < kChats || tab > kUserCenter || tab == m_currentTab)
        return;
    m_currentTab = tab;
    emit currentTabChanged();
}

bool ChannelListPageState::hasFeedClient() const {
    return scope() && scope()->feedClient();
}
