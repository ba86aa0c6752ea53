#pragma once

#include "app/models/articles/article_action_memory.h"

#include <QList>

// The profile's summary of the local article actions: how many articles are liked, saved and read (flags stored
// as true), and the newest memory of each of the most recently touched articles, newest first.
struct ArticleActionSnapshot {
    qint64 likedCount = 0;
    qint64 savedCount = 0;
    qint64 readCount = 0;
    QList<ArticleActionMemory> recent {};

    bool operator==(const ArticleActionSnapshot &) const = default;
};
