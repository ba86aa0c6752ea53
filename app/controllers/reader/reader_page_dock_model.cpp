/*
 * Turns a page count, the current page and an optional slider page into the dock's display values.
 */
#include "app/controllers/reader/reader_page_dock_model.h"

#include "app/services/reader/reader_texts.h"

#include <algorithm>
#include <cmath>

std::optional<ReaderPageDockModel> ReaderPageDockModel::of(
    int pageCount, int currentPage, std::optional<int> sliderPage)
{
    if (pageCount < 2)
        return std::nullopt;
    ReaderPageDockModel model;
    model.last = pageCount - 1;
    model.shown = std::clamp(sliderPage.value_or(currentPage), 0, model.last);
    // The arrows follow the current page, not the slider's.
    model.canPrevious = currentPage > 0;
    model.canNext = currentPage < model.last;
    // Page index 2 of 8 gives 3 / 8 = 37.5, shown as 38.
    model.percent = nearest(double(model.shown + 1) / double(pageCount) * 100.0);
    model.label = ReaderTexts::pageLabel.arg(model.shown + 1).arg(pageCount).arg(model.percent);
    return model;
}

int ReaderPageDockModel::nearest(double value)
{
    return int(std::round(value));
}
