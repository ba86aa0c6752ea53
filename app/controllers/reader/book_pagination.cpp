/*
 * Decides at each layout whether the stored pages still fit, and otherwise paginates again and
 * finds the reader's page in the new list. The key records the inputs of the last pagination, and
 * the reading place holds the pages themselves.
 */
#include "app/controllers/reader/book_pagination.h"

#include "app/controllers/reader/reading_place_controller.h"
#include "app/services/progress/book_reading_position_service.h"

#include <algorithm>
#include <cmath>

BookPagination::Outcome BookPagination::ensure(ReadingPlaceController &place, const QList<Segment> &segments,
    double fontSize, double lineHeight, double height, double width)
{
    // Sizes are compared with the last pagination, not the last layout, so small changes add up:
    // from a height of 800, 823 keeps the pages and 824 does not.
    const bool keep = !place.bookPages().isEmpty() && fontSize == m_key.fontSize && lineHeight == m_key.lineHeight
        && int(segments.size()) == m_key.segmentCount && std::abs(height - m_key.height) < kHysteresis
        && std::abs(width - m_key.width) < kHysteresis;
    if (keep) {
        place.restoreBookPagePosition();
        return {};
    }
    const qsizetype oldCount = place.bookPages().size();
    const int oldPage = place.currentBookPage();
    // The anchor must be taken before setBookPages replaces the list it is read from. It stays
    // empty when no position was restored yet or the page has no segments.
    std::optional<int> anchor;
    const bool restored = place.bookPageRestored();
    if (restored && !place.bookPages().isEmpty()) {
        const QList<int> &page
            = place.bookPages()[std::clamp(place.currentBookPage(), 0, int(place.bookPages().size()) - 1)];
        if (!page.isEmpty())
            anchor = page.first();
    }
    place.setBookPages(m_paginator.paginate(segments, fontSize, lineHeight, height, width));
    m_key = {fontSize, lineHeight, height, width, int(segments.size())};
    // Once a position was restored, the page on screen is carried over by its anchor; before that,
    // the stored position decides.
    if (restored)
        place.setCurrentBookPage(
            BookReadingPositionService::resolvePageIndex(place.currentBookPage(), place.bookPages(), anchor));
    else
        place.restoreBookPagePosition();
    return {true, place.bookPages().size() != oldCount || place.currentBookPage() != oldPage};
}

void BookPagination::reset(ReadingPlaceController &place)
{
    // The default segment count of -1 matches no list, so the next ensure() must paginate.
    m_key = {};
    place.clearBookPageRestored();
}
