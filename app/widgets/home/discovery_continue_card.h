#pragma once

#include "app/models/progress/book_continue_reading_entry.h"
#include "app/widgets/kit/discovery_glass.h"

#include <functional>

class Clock;

// A book of the continue-reading row: cover, title, author, progress bar, "N% оқылды" and "Оқуды жалғастыру".
class DiscoveryContinueCard : public DiscoveryGlass {
public:
    DiscoveryContinueCard(Clock &clock, const BookContinueReadingEntry &entry, qreal cardWidth,
        std::function<void()> onOpen, bool dark, QWidget *parent = nullptr);
};
