#pragma once
// The timeline's cards, one row per activity. The model owns the cards: a load replaces
// them all (a fresh list key), a further page appends to them.

#include <QAbstractListModel>
#include <QQmlEngine>

#include <vector>

class ActivityCardState;

class ActivityListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the timeline")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    enum Role { CardRole = Qt::UserRole + 1, ActivityIdRole };

    using QAbstractListModel::QAbstractListModel;
    ~ActivityListModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    ActivityCardState *cardAt(int row) const;
    const std::vector<ActivityCardState *> &cards() const { return m_cards; }
    Q_INVOKABLE ActivityCardState *card(int row) const { return cardAt(row); }

    // Takes ownership of the cards.
    void replace(std::vector<ActivityCardState *> cards);
    void append(std::vector<ActivityCardState *> cards);

signals:
    void countChanged();

private:
    std::vector<ActivityCardState *> m_cards;
};
