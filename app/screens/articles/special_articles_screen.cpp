/*
 * Shows one family's articles as a grid of cards that the class places by hand, without a layout.
 * The state reports changes through its changed signal; refresh then picks the loading page or the
 * list, and rebuildList decides whether the cards are made anew or only moved. placeCards computes
 * their geometry and runs again when the screen or the viewport is resized. A tap goes through
 * openArticle, which waits for the reader to close and then reloads. The constructor does not
 * start the state, so start must be called afterwards.
 */
#include "app/screens/articles/special_articles_screen.h"

#include "app/controllers/articles/article_reader_texts.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/theme/display_settings.h"
#include "app/theme/material_icons.h"
#include "app/widgets/articles/special_article_card.h"
#include "app/widgets/kit/auth_icons.h"
#include "app/widgets/kit/busy_ring.h"
#include "app/widgets/kit/glass_icon_button.h"
#include "app/widgets/kit/glass_scaffold.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/kit/navigator.h"
#include "app/widgets/kit/pull_to_refresh.h"
#include "app/widgets/zaze_text/script_texts.h"
#include "app/widgets/zaze_text/zaze_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QColor kListAccent = QColor::fromRgba(0xFF2F654B);
constexpr int kGridGap = 12;
// The margin left and right of the grid, and also the space above its first row.
constexpr int kGridSide = 16;
constexpr int kBelowGrid = 24;

} // namespace

// The loading page is added to the stack first, and a QStackedLayout makes its first page current,
// so the spinner is what shows until refresh chooses otherwise. The stack's second page is the
// pull wrapper, not the scroll area itself. The signal is connected last, when the widgets that
// refresh touches exist.
SpecialArticlesScreen::SpecialArticlesScreen(SpecialArticlesState::Sources sources, QList<ArticleModel> initialArticles,
    QString family, ArticleOpener openArticle, QWidget *parent)
    : QWidget(parent)
    , m_state(new SpecialArticlesState(std::move(sources), std::move(initialArticles), std::move(family), this))
    , m_openArticle(std::move(openArticle))
{
    setObjectName(u"special-articles-screen"_s);
    auto *header = new QWidget;
    header->setObjectName(u"special-articles-header"_s);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(10);
    auto *back = new GlassIconButton(
        QString(), [this] { Navigator::closePage(this); }, ArticleReaderTexts::back);
    back->setIcon(AuthIcons::glyph(AuthIcons::arrowBack), AuthIcons::families());
    back->setObjectName(u"special-articles-back"_s);
    row->addWidget(back);
    TextStyle titleStyle;
    titleStyle.fontSize = 18;
    titleStyle.fontWeight = 700;
    m_title = new ZazeText(m_state->screenTitle(), titleStyle, header);
    m_title->setObjectName(u"special-articles-title"_s);
    row->addWidget(m_title, 1, Qt::AlignVCenter);

    auto *body = new QWidget;
    auto *stack = new QStackedLayout(body);
    m_stack = stack;
    m_loading = new QWidget;
    m_loading->setObjectName(u"special-articles-loading"_s);
    auto *centre = new QVBoxLayout(m_loading);
    auto *ring = new BusyRing(kListAccent, 3, m_loading);
    ring->setFixedSize(36, 36);
    centre->addWidget(ring, 0, Qt::AlignCenter);
    stack->addWidget(m_loading);
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(u"special-articles-list"_s);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    // The cells follow the viewport's width.
    m_scroll->viewport()->installEventFilter(this);
    m_pull = new PullToRefresh(m_scroll, [this]() { return m_state->loadFromNetwork(false); });
    stack->addWidget(m_pull);

    auto *scaffold = new GlassScaffold({.appBar = header, .body = body}, this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(scaffold);
    connect(m_state, &SpecialArticlesState::changed, this, &SpecialArticlesScreen::refresh);
}

// The state is a child and would be deleted later by the base destructor; disposing it here
// happens while the screen's own members are still alive.
SpecialArticlesScreen::~SpecialArticlesScreen()
{
    m_state->dispose();
}

// A second call does nothing. The closing refresh draws the state as it stands even if starting it
// sent no signal.
void SpecialArticlesScreen::start()
{
    if (m_started)
        return;
    m_started = true;
    m_state->start();
    refresh();
}

void SpecialArticlesScreen::setPictureServices(ArticleThumbnailCacheService *cache, PictureSourceLoader *loader)
{
    m_cache = cache;
    m_loader = loader;
}

// Without display settings above the screen the look is light.
bool SpecialArticlesScreen::isDarkMode() const
{
    const DisplaySettings *settings = DisplaySettings::find(this);
    return settings && settings->isDarkMode();
}

void SpecialArticlesScreen::refresh()
{
    if (m_state->isLoading()) {
        m_stack->setCurrentWidget(m_loading);
        return;
    }
    m_stack->setCurrentWidget(m_pull);
    rebuildList();
}

// Returns a holder without a parent; the scroll area takes ownership when rebuildList sets it.
// Only the failed form has the reload button, which passes true to the load where the pull and the
// return from the reader pass false.
QWidget *SpecialArticlesScreen::buildMessage(bool failed)
{
    auto *holder = new QWidget;
    holder->setObjectName(failed ? u"special-articles-error"_s : u"special-articles-empty"_s);
    auto *column = new QVBoxLayout(holder);
    column->addStretch();
    const QColor ink = isDarkMode() ? QColor::fromRgba(0xFFE2E8F0) : QColor::fromRgba(0xFF485F52);
    column->addWidget(new MaterialIcon(failed ? MaterialIcons::errorOutline : MaterialIcons::star, 40, ink, holder), 0,
        Qt::AlignHCenter);
    QLabel *label
        = ScriptTexts::label(holder, failed ? m_state->errorMessage().value_or(QString()) : m_state->emptyMessage());
    label->setObjectName(u"special-articles-message"_s);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(u"color: %1;"_s.arg(ink.name()));
    column->addWidget(label);
    if (failed) {
        auto *reload = new QPushButton(holder);
        reload->setObjectName(u"special-articles-reload"_s);
        reload->setFlat(true);
        reload->setStyleSheet(u"color: %1; font-weight: 600;"_s.arg(kListAccent.name()));
        ScriptTexts::setText(reload, ArticleReaderTexts::reload);
        connect(reload, &QPushButton::clicked, this,
            [this] { GlobalErrorHandler::startGuarded(m_state->loadFromNetwork(true)); });
        column->addWidget(reload, 0, Qt::AlignHCenter);
    }
    column->addStretch();
    return holder;
}

// Compares the ids, in order, and the failure flag with what was last drawn. The shortcut also
// needs a canvas, so a message page is built again at each call and its text stays current.
void SpecialArticlesScreen::rebuildList()
{
    QStringList ids;
    for (const ArticleModel &article : m_state->displayArticles())
        ids << article.id;
    // A failure counts only with nothing to show: articles already listed stay on screen when a
    // later load fails.
    const bool failed = m_state->displayArticles().isEmpty() && m_state->errorMessage().has_value();
    if (m_canvas && ids == m_shownIds && failed == m_shownError) {
        // Only the loading-more ring may have changed.
        placeCards();
        return;
    }
    m_shownIds = ids;
    m_shownError = failed;
    // Read before setWidget, which deletes the old canvas together with its cards and ring. The
    // pointers to those are dropped here first, so nothing refers to them afterwards.
    const int offset = m_scroll->verticalScrollBar()->value();
    m_cards.clear();
    m_moreRing = nullptr;
    if (ids.isEmpty()) {
        // A null canvas tells placeCards that there is no grid to lay out.
        m_canvas = nullptr;
        m_scroll->setWidget(buildMessage(failed));
        ScriptTexts::refresh(m_scroll->widget());
        return;
    }
    m_canvas = new QWidget;
    m_canvas->setObjectName(u"special-articles-grid"_s);
    QPointer self = this;
    // Each tap handler holds its own copy of the article, so it does not depend on the state's
    // list, and a guarded pointer to the screen.
    for (const ArticleModel &article : m_state->displayArticles()) {
        auto *card = new SpecialArticleCard(
            article, isDarkMode(),
            [self, article] {
                if (self)
                    GlobalErrorHandler::startGuarded(self->openArticle(article));
            },
            m_cache, m_loader, m_canvas);
        m_cards << card;
    }
    m_moreRing = new BusyRing(kListAccent, 2, m_canvas);
    m_moreRing->setFixedSize(22, 22);
    m_scroll->setWidget(m_canvas);
    ScriptTexts::refresh(m_canvas);
    placeCards();
    m_scroll->verticalScrollBar()->setValue(offset);
}

// Cards fill rows of two. With a width of 400 and cells of 178 by 250, card 3 is in column 1 of
// row 1: x = 16 + 190 = 206 and y = 16 + 262 = 278.
void SpecialArticlesScreen::placeCards()
{
    if (!m_canvas)
        return;
    const int width = m_scroll->viewport()->width();
    const QSizeF cell = SpecialArticlesState::cellSize(width);
    // Rounded down so that two columns never outgrow the computed width, while the height is
    // rounded up so that a cell loses no fraction of a pixel.
    const int cellWidth = int(std::floor(cell.width()));
    const int cellHeight = int(std::ceil(cell.height()));
    int bottom = kGridSide;
    for (qsizetype i = 0; i < m_cards.size(); ++i) {
        const int column = int(i % 2);
        const int rowIndex = int(i / 2);
        const int x = kGridSide + column * (cellWidth + kGridGap);
        const int y = kGridSide + rowIndex * (cellHeight + kGridGap);
        QRect frame(x, y, cellWidth, cellHeight);
        // Mirrors the card. QRect::right() is the last pixel inside, hence the extra 1: in a width
        // of 400, a 178 wide card at 16 ends at 193 and moves to 206.
        if (layoutDirection() == Qt::RightToLeft)
            frame.moveLeft(width - frame.right() - 1);
        m_cards[i]->setGeometry(frame);
        m_cards[i]->show();
        bottom = y + cellHeight;
    }
    const bool more = m_state->isLoadingMore();
    m_moreRing->setVisible(more);
    m_moreRing->move((width - m_moreRing->width()) / 2, bottom + kGridGap);
    // The canvas has no layout to give it a height, so the scroll range comes from this minimum.
    // With the last row ending at 528 it is 552, or 528 + 12 + 22 + 12 = 574 while the ring shows.
    m_canvas->setMinimumHeight(bottom + (more ? kGridGap + m_moreRing->height() + kGridGap : kBelowGrid));
}

void SpecialArticlesScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeCards();
}

// The viewport can change width while the screen keeps its size, for instance when a vertical
// scroll bar appears. The event is only observed and still reaches the viewport.
bool SpecialArticlesScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        placeCards();
    return QWidget::eventFilter(watched, event);
}

// Without an opener it ends at once and reloads nothing. The screen may be destroyed while the
// reader is open, so after the wait its members are reached only through the guarded pointer.
QCoro::Task<> SpecialArticlesScreen::openArticle(ArticleModel article)
{
    if (!m_openArticle)
        co_return;
    QPointer self = this;
    QCoro::Task<> reading = m_openArticle(this, std::move(article));
    co_await std::move(reading);
    // Changes made in the reader show without the full-screen indicator.
    if (self)
        co_await self->m_state->loadFromNetwork(false);
}
