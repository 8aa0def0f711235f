/*
 * Presents the timeline's cards to QML as rows, with each card object and its activity id as
 * roles. The model takes each card as its child; replace swaps the whole list inside a model
 * reset, and append inserts rows at the end.
 */
#include "activity_list_model.h"

#include "activity_card_state.h"

ActivityListModel::~ActivityListModel() {
    // Deletes the cards still listed; cards dropped by replace were already handed to deleteLater.
    qDeleteAll(m_cards);
}

int ActivityListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_cards.size());
}

QVariant ActivityListModel::data(const QModelIndex &index, int role) const {
    ActivityCardState *card = cardAt(index.row());
    // A row outside the list gives no card, so an out-of-range or invalid index yields an empty
    // value.
    if (!index.isValid() || !card)
        return {};
    if (role == CardRole)
        return QVariant::fromValue(card);
    if (role == ActivityIdRole)
        return card->activityId();
    return {};
}

QHash<int, QByteArray> ActivityListModel::roleNames() const {
    return {{CardRole, "card"}, {ActivityIdRole, "activityId"}};
}

ActivityCardState *ActivityListModel::cardAt(int row) const {
    return row >= 0 && row < int(m_cards.size()) ? m_cards[size_t(row)] : nullptr;
}

void ActivityListModel::replace(std::vector<ActivityCardState *> cards) {
    beginResetModel();
    // Old cards are deleted only after endResetModel, so views never hold pointers to deleted
    // cards.
    std::vector<ActivityCardState *> old = std::exchange(m_cards, std::move(cards));
    for (ActivityCardState *card : m_cards)
        card->setParent(this);
    endResetModel();
    // After the views let go of them.
    for (ActivityCardState *card : old)
        card->deleteLater();
    emit countChanged();
}

void ActivityListModel::append(std::vector<ActivityCardState *> cards) {
    if (cards.empty())
        return;
    // New rows follow the last one; for example, 10 rows plus 3 cards insert rows 10 to 12.
    beginInsertRows({}, int(m_cards.size()), int(m_cards.size() + cards.size()) - 1);
    for (ActivityCardState *card : cards) {
        card->setParent(this);
        m_cards.push_back(card);
    }
    endInsertRows();
    emit countChanged();
}
