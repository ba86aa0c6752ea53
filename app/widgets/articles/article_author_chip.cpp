/*
 * Builds a pressable row of an icon, two stacked texts and a chevron, all inside the constructor.
 * Pressable receives the callback and handles the press; this class adds only the look and
 * remembers the author. The colours are chosen once from darkMode, so a change of theme needs a
 * new chip.
 */
#include "app/widgets/articles/article_author_chip.h"

#include "app/controllers/articles/article_reader_texts.h"
#include "app/theme/material_icons.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/zaze_text/zaze_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ArticleAuthorChip::ArticleAuthorChip(
    const QString &author, bool darkMode, std::function<void()> onPressed, QWidget *parent)
    : Pressable(std::move(onPressed), parent)
    , m_author(author)
{
    setObjectName(u"article-author-chip"_s);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_StyledBackground);
    const QColor accent = QColor::fromRgba(0xFF2F654B);
    const QColor ink = darkMode ? QColor::fromRgba(0xFFE2E8F0) : QColor::fromRgba(0xFF1F2D25);
    setStyleSheet(u"ArticleAuthorChip { background: %1; border: 1px solid %2; border-radius: 16px; }"_s.arg(
        darkMode ? u"rgba(255,255,255,20)"_s : u"rgba(255,255,255,200)"_s, u"rgba(47,101,75,70)"_s));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    row->addWidget(new MaterialIcon(MaterialIcons::personSearch, 24, accent, this), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // The name is larger and bolder than the hint below it, and its ink follows darkMode, while
    // both icons keep the same green in either mode.
    TextStyle nameStyle;
    nameStyle.fontSize = 15;
    nameStyle.fontWeight = 700;
    nameStyle.color = ink;
    auto *name = new ZazeText(m_author, nameStyle, this);
    name->setObjectName(u"article-author-name"_s);
    // A long name is cut with an ellipsis instead of wrapping, so it cannot make the chip taller.
    name->setMaxLines(1);
    name->setOverflow(RichTextLayout::Overflow::Ellipsis);
    texts->addWidget(name);
    TextStyle hintStyle;
    hintStyle.fontSize = 12;
    hintStyle.color = darkMode ? QColor::fromRgba(0xFF94A3B8) : QColor::fromRgba(0xFF5B6B61);
    auto *hint = new ZazeText(ArticleReaderTexts::authorPageHint, hintStyle, this);
    hint->setObjectName(u"article-author-hint"_s);
    texts->addWidget(hint);
    // The stretch of 1 gives the texts all the spare width, which pushes the chevron to the far
    // edge.
    row->addLayout(texts, 1);
    row->addWidget(new MaterialIcon(MaterialIcons::chevronRight, 22, accent, this), 0, Qt::AlignVCenter);
}
