/*
 * Builds the home page's discovery sections from the view's inputs and from the selection kept by
 * a HomeDiscoveryState. A change replaces the whole content widget instead of editing it, and a
 * hidden view only notes that a build is due. The build has two halves: the header, media and
 * continue sections come first, and the shelves, texts and footer follow after the first paint, or
 * at once when a scroll position has to be restored. The state must receive new inputs before a
 * build, because the sections read their books and texts from it.
 */
#include "app/screens/home/home_discovery_view.h"

#include "app/controllers/settings_controller.h"
#include "app/services/books/home_discovery_selection.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/home/daily_discovery_service.h"
#include "app/services/home/discovery_shelf_layout.h"
#include "app/services/home/home_discovery_texts.h"
#include "app/services/recommendations/home_interest_service.h"
#include "app/theme/discovery_colors.h"
#include "app/theme/display_settings.h"
#include "app/theme/material_icons.h"
#include "app/utils/async/clock.h"
#include "app/utils/async/next_turn.h"
#include "app/widgets/home/discovery_book_card.h"
#include "app/widgets/home/discovery_card_grid.h"
#include "app/widgets/home/discovery_continue_row.h"
#include "app/widgets/home/discovery_daily_card.h"
#include "app/widgets/home/discovery_header.h"
#include "app/widgets/home/discovery_media_card.h"
#include "app/widgets/home/discovery_parts.h"
#include "app/widgets/home/discovery_shelf_section.h"
#include "app/widgets/home/discovery_text_row.h"
#include "app/widgets/kit/discovery_backdrop.h"
#include "app/widgets/kit/kit_layout.h"
#include "app/widgets/kit/pull_to_refresh.h"
#include "app/widgets/zaze_text/script_texts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kSidePadding = 16;
constexpr int kSectionGap = 22;
constexpr int kTopGap = 30;

const QColor kSummaryAccent = QColor::fromRgba(0xFF3851A0);
const QColor kArticleAccent = QColor::fromRgba(0xFF1A7085);
const QColor kStoryAccent = QColor::fromRgba(0xFFA33D5B);

struct BookShelfLook {
    char16_t icon;
    QColor accent;
};

// Places count from 1 in the order buildRest walks the shelves. The first two have looks of their
// own; the third and later ones share the default.
BookShelfLook bookShelfLook(int place)
{
    switch (place) {
    case 1:
        return {MaterialIcons::spa, QColor::fromRgba(0xFF864B16)};
    case 2:
        return {MaterialIcons::edit, QColor::fromRgba(0xFF227455)};
    default:
        return {MaterialIcons::publicGlobe, QColor::fromRgba(0xFF7543A3)};
    }
}

} // namespace

// The state is made first, since the listeners and the build depend on it. Its change callback is
// set before the restore starts, so a selection restored later leads to a new build.
HomeDiscoveryView::HomeDiscoveryView(Clock &clock, Services services, Actions actions, Inputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_services(std::move(services))
    , m_actions(std::move(actions))
    , m_inputs(std::move(inputs))
    , m_scroll(new QScrollArea)
{
    setObjectName(u"home-discovery-view"_s);
    HomeInterestService *interest = m_services.interest;
    m_state = std::make_unique<HomeDiscoveryState>(
        m_services.store, clock,
        [interest](const QList<BookModel> &books, const QList<BookCategory> &categories) {
            // Without an interest service there is no dominant interest, and the state is told so
            // with an empty result.
            return interest ? interest->dominant(books, categories) : std::nullopt;
        },
        [this] {
            if (m_actions.onRefresh)
                GlobalErrorHandler::startGuarded(m_actions.onRefresh());
        },
        stateInputs());
    // The daily copy needs both the service and a scheduler for its work; with either absent the
    // state gets no copy source.
    if (m_services.daily && m_actions.scheduleTask)
        m_state->setDailyCopySource(m_services.daily, m_actions.scheduleTask);
    m_state->setOnChanged([this] { rebuild(); });
    if (interest) {
        m_interestConnection
            = connect(interest, &HomeInterestService::changed, this, [this] { m_state->onInterestChanged(); });
        GlobalErrorHandler::startGuarded(interest->ensureLoaded());
    }

    m_scroll->setObjectName(u"home-discovery-scroll"_s);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Only movement of the current content counts as the reader's position. While buildContent
        // swaps contents, m_content is null and the bar's jumps are ignored.
        if (m_content)
            m_storedOffset = value;
    });
    m_pull = new PullToRefresh(m_scroll, [this] { return refresh(); });
    auto *backdrop = new DiscoveryBackdrop(m_pull, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(backdrop);
    // A view under construction is not visible yet, so this only marks the build as held back; the
    // polish or show event carries it out.
    rebuild();
    std::function<QCoro::Task<>()> interestLoaded;
    // Asked after ensureLoaded was started above: if the interests are loaded by now, or there is
    // no service, restore receives an empty function and has nothing to wait for.
    if (interest && !interest->isLoaded())
        interestLoaded = [interest] { return interest->ensureLoaded(); };
    GlobalErrorHandler::startGuarded(m_state->restore(std::move(interestLoaded)));
}

HomeDiscoveryView::~HomeDiscoveryView()
{
    // The interest listener goes first, then the timer with the state, then the daily service.
    disconnect(m_interestConnection);
    // Cleared before the state goes, so nothing it does while ending can call rebuild on a view
    // that is being destroyed.
    m_state->setOnChanged({});
    m_state.reset();
    if (m_services.daily)
        m_services.daily->dispose();
}

// Passes on only what the state selects from. The loading flags, the network hint, the continue
// list and the screenshot flag are read straight from m_inputs by the section builders. The visit
// count becomes the refresh tick.
HomeDiscoveryState::Inputs HomeDiscoveryView::stateInputs() const
{
    return HomeDiscoveryState::Inputs {.books = m_inputs.books,
        .categories = m_inputs.categories,
        .articles = m_inputs.articles,
        .storyArticles = m_inputs.stories,
        .mediaSummaries = m_inputs.mediaSummaries,
        .recommendedBookIds = m_inputs.recommendedBookIds,
        .recommendedArticleIds = m_inputs.recommendedArticleIds,
        .recommendedMediaIds = m_inputs.recommendedMediaIds,
        .ownerKey = m_inputs.ownerId,
        .refreshTick = m_inputs.homeVisitCount};
}

void HomeDiscoveryView::setInputs(Inputs inputs)
{
    // Equal inputs cost no build, so a parent may pass them again freely. Otherwise the state is
    // updated first, as the rebuild reads its selection.
    if (inputs == m_inputs)
        return;
    m_inputs = std::move(inputs);
    m_state->setInputs(stateInputs());
    rebuild();
}

// The rotated selection is shown at once, before the outside refresh is awaited. The returned task
// ends with that refresh, or immediately when there is none.
QCoro::Task<> HomeDiscoveryView::refresh()
{
    m_state->rotate();
    rebuild();
    if (!m_actions.onRefresh)
        co_return;
    QCoro::Task<> refreshing = m_actions.onRefresh();
    co_await std::move(refreshing);
}

bool HomeDiscoveryView::isDark() const
{
    return DiscoveryColors::isDark(this);
}

// Gives the complete content even for a hidden view: it carries out a held-back build and adds the
// second half without waiting for a paint. This is why a const method has to cast its constness
// away.
QWidget *HomeDiscoveryView::content() const
{
    auto *self = const_cast<HomeDiscoveryView *>(this);
    self->buildIfHeldBack();
    self->buildRest(m_content);
    return m_content;
}

bool HomeDiscoveryView::event(QEvent *event)
{
    // The view is drawn again whenever the settings change.
    m_display.onEvent(event);
    // Qt polishes a widget before its first show, so the first build is normally done by then; a
    // later show catches changes made while the view was hidden. The flag keeps the two events
    // from building twice.
    if (event->type() == QEvent::Show || event->type() == QEvent::Polish)
        buildIfHeldBack();
    return QWidget::event(event);
}

// The section has the only non-zero stretch, so it takes the width until kMaxWidth stops it, and
// the spacers then share the rest evenly. In a 360 pixel wide view it gets at most 360 - 2 * 16 =
// 328. The returned wrapper becomes the section's parent.
QWidget *HomeDiscoveryView::center(QWidget *section)
{
    auto *place = new QWidget;
    auto *row = new QHBoxLayout(place);
    row->setContentsMargins(kSidePadding, 0, kSidePadding, 0);
    row->addStretch(0);
    section->setMaximumWidth(kMaxWidth);
    row->addWidget(section, 1);
    row->addStretch(0);
    return place;
}

void HomeDiscoveryView::rebuild()
{
    // However many changes arrive while the view is hidden, they end in one build at the next
    // show.
    if (!isVisible()) {
        m_buildHeldBack = true;
        return;
    }
    buildContent();
}

void HomeDiscoveryView::buildIfHeldBack()
{
    if (m_buildHeldBack)
        buildContent();
}

void HomeDiscoveryView::buildContent()
{
    m_buildHeldBack = false;
    const bool dark = isDark();
    // Kept in a local because the swap and the new scroll range can move the bar, and with it
    // m_storedOffset.
    const int offset = m_storedOffset;
    auto *content = new QWidget;
    content->setObjectName(u"home-discovery-content"_s);
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, kTopGap, 0, 0);
    column->setSpacing(kSectionGap);
    addSection(column, u"header"_s, header(dark));
    addSection(column, u"media"_s, mediaSection(dark));
    // A guest gets no continue section, even when the list has books.
    if (!m_inputs.continueReading.isEmpty() && m_inputs.ownerId != u"guest"_s)
        addSection(column, u"continue"_s, continueSection(dark));
    // The first frame shows the header and the first sections: the shelves and the rest are built on the turn
    // after it, unless a stored offset needs the whole height now.
    m_restPending = true;
    // The second half may be built on a later turn; it uses the brightness noted here, so both
    // halves of one content match.
    m_restDark = dark;
    // With an offset the rest is built before the content is installed, as the bar could not reach
    // a position below the first sections. At offset 0 the event filter waits for the first paint
    // instead.
    if (offset > 0)
        buildRest(content);
    else
        content->installEventFilter(this);

    m_content = nullptr; // the old content's scroll reset is not the reader's offset
    // Taken out before setWidget, which would delete the old content on the spot.
    QWidget *old = m_scroll->takeWidget();
    m_scroll->setWidget(content);
    if (old) {
        // Deleted later (a press inside it may have asked for this build), but kept a hidden child of the view
        // meanwhile, never a window of its own.
        old->hide();
        old->setParent(this);
        old->deleteLater();
    }
    ScriptTexts::refresh(content);
    m_content = content;
    // The offset lands once the new content has its height.
    content->adjustSize();
    m_scroll->verticalScrollBar()->setValue(offset);
    // The bar limits a value to its range, and the handler stores the limited one. With an offset
    // of 900 and a range up to 600 the bar lands on 600, but 900 is written back here, so a later,
    // taller content can still return to it.
    m_storedOffset = offset;
}

// Adds the second half once per content. It can be asked for by buildContent, by content() and by
// the queued call after the first paint; the pending flag lets the first of them do the work and
// turns the others away.
void HomeDiscoveryView::buildRest(QWidget *content)
{
    if (!m_restPending || content == nullptr)
        return;
    m_restPending = false;
    content->removeEventFilter(this);
    // The cast relies on buildContent having given the content a QVBoxLayout; a different layout
    // there has to be changed here too.
    auto *column = static_cast<QVBoxLayout *>(content->layout());
    const bool dark = m_restDark;
    int place = 1;
    for (const QString &shelf : HomeDiscoverySelection::shelfNames())
        addSection(column, shelf, bookSection(shelf, place++, dark));
    addSection(column, u"articles"_s,
        textSection(HomeDiscoveryTexts::articles, m_inputs.articles, MaterialIcons::article, kArticleAccent,
            m_actions.onOpenAllArticles, dark));
    addSection(column, u"stories"_s,
        textSection(HomeDiscoveryTexts::stories, m_inputs.stories, MaterialIcons::chatBubbleOutline, kStoryAccent,
            m_actions.onOpenAllStories, dark));
    auto *footer = new QWidget;
    footer->setFixedHeight(kFooterHeight);
    addSection(column, u"footer"_s, footer);
    // The scroll area stretches the content to at least the viewport's height; this stretch takes
    // up the surplus, so short sections are not pulled apart.
    column->addStretch(1);
    // During buildContent the content passed in is not m_content yet, and that method refreshes
    // and sizes it itself afterwards.
    if (content == m_content) {
        // Built after the first frame: its texts and height follow the content's.
        ScriptTexts::refresh(content);
        content->adjustSize();
    }
}

bool HomeDiscoveryView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && watched == m_content && m_restPending) {
        // One paint is enough: without the removal, further paints before the queued call would
        // queue more of them. The event itself is passed on, so the frame is still drawn.
        watched->removeEventFilter(this);
        // The next turn comes after this frame has reached the window.
        QMetaObject::invokeMethod(
            this,
            [this, content = QPointer<QWidget>(m_content)] {
                // A rebuild may have replaced the content since the paint. The old one is then
                // left alone, and the new one has its own filter or is already complete.
                if (content && content == m_content)
                    buildRest(content);
            },
            Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void HomeDiscoveryView::addSection(QVBoxLayout *column, const QString &key, QWidget *section)
{
    // The key is on the section itself, not on the centring wrapper that the column holds.
    section->setProperty("sectionKey", key);
    column->addWidget(center(section));
}

QWidget *HomeDiscoveryView::header(bool dark)
{
    auto *block = new QWidget;
    block->setObjectName(u"home-header-block"_s);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    // Null when no display settings are found or when they are not a SettingsController.
    auto *settings = qobject_cast<SettingsController *>(DisplaySettings::find(this));
    // When screenshots cannot be saved, the header receives an empty function in place of the
    // action.
    DiscoveryHeader::Actions actions {m_actions.onOpenSearch, m_actions.onOpenCatalog, m_actions.onOpenMyBooks,
        m_inputs.canSaveScreenshot ? m_actions.onSaveScreenshot : std::function<void()> {}};
    column->addWidget(new DiscoveryHeader(std::move(actions), settings, dark, block));
    if (m_inputs.slowNetworkHint)
        column->addWidget(new SlowNetworkHintCard(*m_inputs.slowNetworkHint, m_actions.hint, dark, block));
    const QList<BookModel> daily = m_state->selected(HomeDiscoveryState::kDailyShelf);
    if (!daily.isEmpty()) {
        const BookModel &book = daily.first();
        const auto reasons = m_state->dailyCopy().reasons;
        // value() would give an empty string for a book without a reason; the contains test passes
        // nullopt instead, so the card can tell the two apart.
        const std::optional<QString> reason
            = reasons.contains(book.id) ? std::optional<QString>(reasons.value(book.id)) : std::nullopt;
        auto open = [onOpen = m_actions.onOpenBook, book] {
            if (onOpen)
                onOpen(book);
        };
        column->addWidget(new DiscoveryDailyCard(
            m_clock, book, m_state->selectionTime(), reason, std::move(open), m_actions.onOpenAuthor, dark, block));
    }
    return block;
}

QWidget *HomeDiscoveryView::mediaSection(bool dark)
{
    auto *section = new DiscoveryShelfSection(
        {HomeDiscoveryTexts::summaries, MaterialIcons::headphones, kSummaryAccent, m_actions.onOpenAllMediaSummaries},
        dark);
    section->setObjectName(u"home-media-section"_s);
    const QList<MediaBookSummary> shown = m_state->selectedSummaries();
    // The placeholder depends on whether summaries are still loading, so an empty list is not
    // called empty too early.
    if (shown.isEmpty()) {
        section->showPlaceholder(
            m_inputs.mediaSummariesLoading ? HomeDiscoveryTexts::summariesLoading : HomeDiscoveryTexts::summariesEmpty);
        return section;
    }
    // The callbacks below hold this raw pointer, so the grid must not call them once the view has
    // let go of its state.
    HomeDiscoveryState *state = m_state.get();
    const auto onOpen = m_actions.onOpenMediaSummary;
    // The grid chooses its columns from the width it gets, so the cards are made in a callback and
    // not here. The card maker and the counter after it must use the same list, columns and rows,
    // or the count would not match the cards.
    section->addBody(new DiscoveryCardGrid(
        [](qreal width) { return DiscoveryShelfLayout::mediaColumns(width, KitLayout::textScale()); },
        [state, shown, onOpen, dark](int columns, qreal cardWidth, QWidget *grid) {
            state->setMediaColumns(columns); // read by the next rotation, no new build
            QList<QWidget *> cards;
            for (const MediaBookSummary &summary : DiscoveryShelfLayout::fillRows(shown, columns, state->mediaRows())) {
                cards += new DiscoveryMediaCard(
                    summary, cardWidth,
                    [onOpen, summary] {
                        if (onOpen)
                            onOpen(summary);
                    },
                    dark, grid);
            }
            // The grid may make its cards after the content's own refresh, so their texts are
            // refreshed here.
            ScriptTexts::refresh(grid);
            return cards;
        },
        [state, count = shown.size()](
            int columns) { return DiscoveryShelfLayout::fillCount(count, columns, state->mediaRows()); },
        &DiscoveryMediaCard::heightFor));
    return section;
}

QWidget *HomeDiscoveryView::continueSection(bool dark)
{
    auto *section = new DiscoveryShelfSection({HomeDiscoveryTexts::continueTitle, MaterialIcons::menuBook,
                                                  DiscoveryColors(dark).accent(), m_actions.onOpenMyBooks},
        dark);
    section->setObjectName(u"home-continue-section"_s);
    section->addBody(
        DiscoveryParts::label(nullptr, HomeDiscoveryTexts::continueSubtitle, DiscoveryColors(dark).secondaryText()));
    const auto onOpen = m_actions.onOpenBook;
    section->addBody(new DiscoveryContinueRow(
        m_clock, m_inputs.continueReading,
        [onOpen](BookModel book) {
            if (onOpen)
                onOpen(std::move(book));
        },
        dark));
    return section;
}

// The title is more than a heading: it also finds the shelf's categories, its selected books and
// its row count, and it ends the object name. Changing the text therefore changes the lookups.
QWidget *HomeDiscoveryView::bookSection(const QString &title, int place, bool dark)
{
    const QList<BookCategory> categories = HomeDiscoverySelection::categoriesFor(title, m_inputs.categories);
    std::function<void()> onAll;
    // Without matching categories or without a handler the function stays empty, and the section
    // is given no action for showing all.
    if (!categories.isEmpty() && m_actions.onOpenShelf)
        onAll = [open = m_actions.onOpenShelf, title, categories] { open(title, categories); };
    const BookShelfLook look = bookShelfLook(place);
    auto *section = new DiscoveryShelfSection({title, look.icon, look.accent, std::move(onAll)}, dark);
    section->setObjectName(u"home-book-section-"_s + title);
    const QList<BookModel> books = m_state->selected(title);
    if (books.isEmpty()) {
        section->showPlaceholder(m_inputs.loading ? HomeDiscoveryTexts::booksLoading : HomeDiscoveryTexts::booksEmpty);
        return section;
    }
    HomeDiscoveryState *state = m_state.get();
    // The row count is fixed for this build and shared by the card maker and the counter, whereas
    // the media grid asks the state for its rows on each call.
    const int rows = state->bookRows(title);
    const auto onOpen = m_actions.onOpenBook;
    const auto onAuthor = m_actions.onOpenAuthor;
    section->addBody(new DiscoveryCardGrid(
        [](qreal width) { return DiscoveryShelfLayout::bookColumns(width, KitLayout::textScale()); },
        [&clock = m_clock, state, books, rows, onOpen, onAuthor, dark](int columns, qreal cardWidth, QWidget *grid) {
            state->setColumns(columns); // read by the next rotation, no new build
            QList<QWidget *> cards;
            for (const BookModel &book : DiscoveryShelfLayout::fillRows(books, columns, rows)) {
                cards += new DiscoveryBookCard(
                    clock, book, cardWidth,
                    [onOpen, book] {
                        if (onOpen)
                            onOpen(book);
                    },
                    onAuthor, dark, grid);
            }
            ScriptTexts::refresh(grid);
            return cards;
        },
        [rows, count = books.size()](int columns) { return DiscoveryShelfLayout::fillCount(count, columns, rows); },
        &DiscoveryBookCard::heightFor));
    return section;
}

// Serves articles and stories alike; the title is also the key under which the state filters the
// items and keeps the selected ids.
QWidget *HomeDiscoveryView::textSection(const QString &title, const QList<ArticleModel> &items, char16_t icon,
    QColor accent, std::function<void()> onAll, bool dark)
{
    auto *section = new DiscoveryShelfSection({title, icon, accent, std::move(onAll)}, dark);
    section->setObjectName(u"home-text-section-"_s + title);
    const QList<ArticleModel> eligible = m_state->eligibleShelfItems(title, items);
    if (eligible.isEmpty()) {
        section->showPlaceholder(m_inputs.loading ? HomeDiscoveryTexts::textsLoading : HomeDiscoveryTexts::textsEmpty);
        return section;
    }
    // The selection holds only ids, so the articles are indexed by id first. The rows then follow
    // the selection's order, not the order of the items.
    QHash<QString, ArticleModel> byId;
    for (const ArticleModel &article : eligible)
        byId.insert(article.id, article);
    const QString kind
        = title == HomeDiscoveryTexts::stories ? HomeDiscoveryTexts::storyWord : HomeDiscoveryTexts::articleWord;
    const auto onOpen = m_actions.onOpenArticle;
    for (const QString &id : m_state->selection().value(title)) {
        const auto found = byId.constFind(id);
        // A selected id whose article is no longer eligible is passed over: with a, b, c selected
        // and only a and c eligible, two rows appear.
        if (found == byId.constEnd())
            continue;
        // The callback copies the article, as the index is gone when this method returns.
        section->addBody(new DiscoveryTextRow(
            *found, icon, accent, kind,
            [onOpen, article = *found] {
                if (onOpen)
                    onOpen(article);
            },
            dark));
    }
    return section;
}
