#pragma once

#include "app/widgets/kit/pressable.h"

#include <QString>
#include <functional>

// The card under the reader's header that leads to the author's page: a person-search icon, the author on one
// line, a hint line under it and a chevron.
class ArticleAuthorChip : public Pressable {
public:
    // author: trimmed and not blank.
    ArticleAuthorChip(const QString &author, bool darkMode, std::function<void()> onPressed, QWidget *parent = nullptr);

    const QString &author() const { return m_author; }

private:
    QString m_author;
};
