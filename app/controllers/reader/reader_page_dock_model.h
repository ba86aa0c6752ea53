#pragma once

#include <QString>
#include <optional>

// What the page dock of page mode shows: the page under the slider (or the current one), whether each arrow can
// turn, and the label "Бет N / M  ·  P%".
struct ReaderPageDockModel {
    int last = 0;
    int shown = 0;
    bool canPrevious = false;
    bool canNext = false;
    int percent = 0;
    QString label;

    // None with fewer than 2 pages: no dock.
    static std::optional<ReaderPageDockModel> of(int pageCount, int currentPage, std::optional<int> sliderPage);
    // The slider's value as a page: halves away from zero.
    static int nearest(double value);
};
