/*
 * Lays a progress ring and three icon buttons on a glass panel and redraws them from four stored
 * flags. The setters for liked, saved, loaded and exporting store their flag and call refresh(),
 * which works everything out again from all four, so they can be called in any order. Clicks only
 * go out as signals and change no flag here: the heart turns red when the owner calls setLiked().
 * The percent is handed straight to the ring.
 */
#include "app/widgets/articles/article_action_bar.h"

#include "app/controllers/articles/article_share_texts.h"
#include "app/theme/app_fonts.h"
#include "app/theme/material_icons.h"
#include "app/widgets/articles/article_reading_ring.h"
#include "app/widgets/kit/discovery_glass.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QToolButton>

namespace {

const QColor kBarAccentGreen(0x2F, 0x65, 0x4B);
const QColor kBarMutedGrey(0x7D, 0x8E, 0x82);
const QColor kLikedRed(0xEF, 0x44, 0x44);
const QColor kSavedBlue(0x0E, 0xA5, 0xE9);

QToolButton *barButton(const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setFixedSize(44, 44);
    button->setCursor(Qt::PointingHandCursor);
    QFont font(AppFonts::icons);
    font.setPixelSize(24);
    button->setFont(font);
    return button;
}

// The colour lives in the style sheet, so each call replaces the whole sheet. The disabled rule
// keeps a button grey whatever colour is passed, so a liked heart is not red while the bar is
// still disabled.
void paintGlyph(QToolButton *button, char16_t glyph, const QColor &color)
{
    button->setText(QString(QChar(glyph)));
    button->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; background: transparent; }"
                                         "QToolButton:disabled { color: %2; }")
                              .arg(color.name(), kBarMutedGrey.name()));
}

} // namespace

ArticleActionBar::ArticleActionBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("articleActionBar"));
    // The row is created without a parent and handed to the glass panel once it is filled.
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->setSpacing(4);
    m_circle = new ArticleReadingRing(row);
    layout->addWidget(m_circle);
    auto *divider = new QFrame(row);
    divider->setFixedSize(1, 28);
    divider->setStyleSheet(QStringLiteral("background: rgba(125, 142, 130, 0.45);"));
    layout->addSpacing(6);
    layout->addWidget(divider);
    layout->addSpacing(6);
    m_like = barButton(QStringLiteral("articleLikeButton"), row);
    m_save = barButton(QStringLiteral("articleSaveButton"), row);
    m_share = barButton(QStringLiteral("articleShareButton"), row);
    layout->addWidget(m_like);
    layout->addWidget(m_save);
    layout->addWidget(m_share);
    m_glass = new DiscoveryGlass(row, DiscoveryGlassOptions {.radius = 28, .tint = QColor(Qt::white)}, this);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(16, 0, 16, 12);
    // Equal stretches on both sides keep the panel centred at its own width.
    outer->addStretch();
    outer->addWidget(m_glass);
    outer->addStretch();
    connect(m_like, &QToolButton::clicked, this, &ArticleActionBar::likeClicked);
    connect(m_save, &QToolButton::clicked, this, &ArticleActionBar::saveClicked);
    connect(m_share, &QToolButton::clicked, this, &ArticleActionBar::shareClicked);
    // Runs last because it touches the ring and all three buttons. With the flags at their
    // defaults the bar starts muted and disabled.
    refresh();
}

void ArticleActionBar::setPercent(int percent)
{
    m_circle->setPercent(percent);
}

void ArticleActionBar::setLiked(bool liked)
{
    m_liked = liked;
    refresh();
}

void ArticleActionBar::setSaved(bool saved)
{
    m_saved = saved;
    refresh();
}

void ArticleActionBar::setActionStateLoaded(bool loaded)
{
    m_loaded = loaded;
    refresh();
}

void ArticleActionBar::setExporting(bool exporting)
{
    m_exporting = exporting;
    refresh();
}

void ArticleActionBar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The tooltips are transformed with this widget as their context, so they are worked out again
    // when its parent or layout direction changes.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::LayoutDirectionChange)
        refresh();
}

void ArticleActionBar::refresh()
{
    // The accent is the colour of an unset mark: once loaded, an unliked article shows a green
    // outlined heart and a liked one a filled red heart.
    const QColor accent = m_loaded ? kBarAccentGreen : kBarMutedGrey;
    m_circle->setMuted(!m_loaded);
    paintGlyph(m_like, m_liked ? MaterialIcons::favorite : MaterialIcons::favoriteBorder, m_liked ? kLikedRed : accent);
    paintGlyph(
        m_save, m_saved ? MaterialIcons::bookmark : MaterialIcons::bookmarkBorder, m_saved ? kSavedBlue : accent);
    paintGlyph(m_share, MaterialIcons::share, accent);
    m_like->setEnabled(m_loaded);
    m_save->setEnabled(m_loaded);
    // Sharing needs both conditions; like and save stay usable while an export runs.
    m_share->setEnabled(m_loaded && !m_exporting);
    m_like->setToolTip(ZazeTextTransformer::transform(this, ArticleShareTexts::like));
    m_save->setToolTip(ZazeTextTransformer::transform(this, ArticleShareTexts::save));
    m_share->setToolTip(ZazeTextTransformer::transform(this, ArticleShareTexts::share));
}
