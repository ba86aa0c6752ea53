#pragma once

#include "app/models/articles/article_model.h"
#include "app/widgets/kit/discovery_glass.h"

#include <functional>

// An article or story of a text shelf: the shelf's badge, the title over the author (or the shelf's kind word)
// and a chevron, on a glass row that opens it.
class DiscoveryTextRow : public DiscoveryGlass {
public:
    DiscoveryTextRow(const ArticleModel &article, char16_t icon, QColor accent, const QString &kindWord,
        std::function<void()> onOpen, bool dark, QWidget *parent = nullptr);
};
