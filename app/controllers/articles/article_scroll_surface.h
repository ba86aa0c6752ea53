#pragma once

#include "app/models/articles/article_scroll_metrics.h"

#include <functional>
#include <optional>

// The article content's scroll view as the progress logic reads and moves it; the reader implements it over its
// scroll area, tests over numbers.
class ArticleScrollSurface {
public:
    virtual ~ArticleScrollSurface() = default;
    // None while no view is attached or its extents are not known yet.
    virtual std::optional<ArticleScrollMetrics> metrics() const = 0;
    virtual void jumpTo(double offset) = 0;
    // Runs the callback once the next frame has been laid out and painted, and asks for that frame; the callback
    // runs even when the surface is replaced meanwhile.
    virtual void afterNextFrame(std::function<void()> callback) = 0;
};
