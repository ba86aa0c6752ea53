#pragma once

// The article content's scroll view at one moment, in logical pixels.
struct ArticleScrollMetrics {
    double offset = 0;
    double minExtent = 0;
    double maxExtent = 0;
    double viewportHeight = 0;
};
