#pragma once

#include "app/models/progress/book_continue_reading_entry.h"

#include <QList>
#include <QWidget>
#include <functional>

class Clock;

class QHBoxLayout;

// The continue-reading cards side by side, scrolling sideways, each 0.43 of the available width (140 to 190);
// the cards are made anew when that width changes.
class DiscoveryContinueRow : public QWidget {
public:
    DiscoveryContinueRow(Clock &clock, QList<BookContinueReadingEntry> entries, std::function<void(BookModel)> onOpen,
        bool dark, QWidget *parent = nullptr);

    qreal cardWidth() const { return m_cardWidth; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild(qreal cardWidth);

    Clock &m_clock;
    QList<BookContinueReadingEntry> m_entries;
    std::function<void(BookModel)> m_onOpen;
    bool m_dark;
    QWidget *m_strip;
    QHBoxLayout *m_layout;
    qreal m_cardWidth = 0;
};
