#pragma once

#include "app/controllers/media/media_hub_layout.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>
#include <functional>

class QScrollArea;

// A grid of equal cards whose column count and shape follow its width: 4 columns from 1180 px, 3 from 860, else 2.
// Its height counts every card, but a card is made only once it comes within 600 px of the visible part of the
// scrolling page the grid sits in (outside one: none while hidden, every card once shown or drawn unshown).
class MediaHubCardGrid : public QWidget {
public:
    static constexpr int kBuildAhead = 600;
    static constexpr int kSpacing = 14;

    MediaHubCardGrid(int count, std::function<QWidget *(int index)> makeCard, QWidget *parent = nullptr);
    // Cards made already.
    explicit MediaHubCardGrid(QList<QWidget *> cards, QWidget *parent = nullptr);

    int columns() const { return MediaHubLayout::gridColumns(width()); }
    double aspectRatio() const { return MediaHubLayout::gridAspectRatio(width()); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    // How many cards the grid holds, and how many of them exist so far.
    int cardCount() const { return int(m_cards.size()); }
    int builtCount() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QRect cardRect(int index) const;
    // Makes the cards that lie above the visible bottom plus the build-ahead, and places every made card.
    void buildAhead();
    void follow(QScrollArea *area);

    std::function<QWidget *(int index)> m_makeCard;
    QList<QWidget *> m_cards; // null until made
    QPointer<QScrollArea> m_followed;
    QMetaObject::Connection m_scrolling;
};
