#pragma once

#include "app/services/home/home_search_article_hit.h"

#include <QList>

// The hits of one search, best first in each list; books and courses by their place in the catalogue's lists.
struct HomeSearchResults {
    QList<HomeSearchArticleHit> articles {};
    QList<int> audio {};
    QList<int> books {};
    QList<HomeSearchArticleHit> currentAffairs {};
    QList<int> videos {};

    qsizetype total() const
    {
        return articles.size() + audio.size() + books.size() + currentAffairs.size() + videos.size();
    }

    bool operator==(const HomeSearchResults &) const = default;
};
