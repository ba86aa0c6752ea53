/*
 * Builds the row of widgets once, then changes it through setLook, which stores the whole look and
 * derives the ring, icons, enabled states and tooltips from it. Clicks travel the other way: a
 * button calls its callback in m_actions and changes nothing on the bar itself. A new liked or
 * saved state therefore shows only after the owner passes in a new look.
 */
#include "app/widgets/articles/article_floating_bar.h"

#include "app/controllers/articles/article_reader_texts.h"
#include "app/theme/material_icons.h"
#include "app/widgets/articles/article_progress_circle.h"
#include "app/widgets/kit/auth_icons.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include <QHBoxLayout>
#include <QToolButton>

using namespace Qt::StringLiterals;

ArticleFloatingBar::ArticleFloatingBar(Actions actions, QWidget *parent)
    : DiscoveryGlass(
        nullptr, DiscoveryGlassOptions {.padding = {10, 6, 10, 6}, .radius = 28, .tint = Qt::white}, parent)
    , m_actions(std::move(actions))
{
    setObjectName(u"article-reader-floating-bar"_s);
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_circle = new ArticleProgressCircle(content);
    row->addWidget(m_circle);
    auto *divider = new QWidget(content);
    divider->setObjectName(u"article-reader-bar-divider"_s);
    divider->setFixedSize(1, 28);
    divider->setAttribute(Qt::WA_StyledBackground);
    divider->setStyleSheet(u"background: rgba(125, 142, 130, 90);"_s);
    row->addSpacing(4);
    row->addWidget(divider);
    row->addSpacing(4);
    // The lambda reads m_actions at click time and tests the function first, because calling an
    // empty std::function throws std::bad_function_call. The same holds for save and share.
    m_like = makeButton(u"article-reader-like"_s, [this] {
        if (m_actions.like)
            m_actions.like();
    });
    m_save = makeButton(u"article-reader-save"_s, [this] {
        if (m_actions.save)
            m_actions.save();
    });
    m_share = makeButton(u"article-reader-share"_s, [this] {
        if (m_actions.share)
            m_actions.share();
    });
    row->addWidget(m_like);
    row->addWidget(m_save);
    row->addWidget(m_share);
    setChild(content);
    // m_look still has its defaults here, so the bar starts muted with its buttons off. This call
    // must stay after the ring and the three buttons are created, since setLook dereferences all
    // four.
    setLook(m_look);
}

QToolButton *ArticleFloatingBar::makeButton(const QString &name, std::function<void()> action)
{
    // Made without a parent: the constructor adds it to the row, whose layout belongs to the
    // content widget, and that widget becomes its parent.
    auto *button = new QToolButton;
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIconSize(QSize(24, 24));
    button->setFixedSize(40, 40);
    connect(button, &QToolButton::clicked, button, std::move(action));
    return button;
}

void ArticleFloatingBar::setLook(const Look &look)
{
    m_look = look;
    m_circle->setProgress(look.percent, look.muted);
    // Muted overrides the state colours but not the glyphs: with liked and muted both true the
    // heart stays filled, yet is drawn in kMuted instead of kLiked.
    const QColor accent = QColor::fromRgba(look.muted ? ArticleProgressCircle::kMuted : kAccent);
    const QColor liked = look.liked && !look.muted ? QColor::fromRgba(kLiked) : accent;
    const QColor saved = look.saved && !look.muted ? QColor::fromRgba(kSaved) : accent;
    m_like->setIcon(
        AuthIcons::glyphIcon(look.liked ? MaterialIcons::favorite : MaterialIcons::favoriteBorder, liked, 24));
    m_save->setIcon(
        AuthIcons::glyphIcon(look.saved ? MaterialIcons::bookmark : MaterialIcons::bookmarkBorder, saved, 24));
    m_share->setIcon(AuthIcons::glyphIcon(MaterialIcons::share, accent, 24));
    m_like->setEnabled(!look.muted && look.canLike);
    m_save->setEnabled(!look.muted && look.canSave);
    // Share has one more condition than the others: it is off while an export runs, and like and
    // save are not affected by that flag.
    m_share->setEnabled(!look.muted && look.canShare && !look.exporting);
    refreshTooltips();
}

void ArticleFloatingBar::refreshTooltips()
{
    m_like->setToolTip(ZazeTextTransformer::transform(this, ArticleReaderTexts::like));
    m_save->setToolTip(ZazeTextTransformer::transform(this, ArticleReaderTexts::save));
    m_share->setToolTip(ZazeTextTransformer::transform(this, ArticleReaderTexts::share));
}
