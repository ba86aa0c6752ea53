/*
 * Draws the bookshelf from its controller's state and passes the user's clicks back to that
 * controller. Each change signal runs refreshView, which renews the bar, banner, bulk button and
 * chips and then has the list matched to the visible books by id. Rows begin as empty placeholders
 * of an estimated height and get cards when they come near the viewport. Page counts and missing
 * content are looked up asynchronously and redraw the list on arrival. A redraw asked for during a
 * draw is queued, and coroutines test a guarded pointer before touching the page after a wait.
 */
#include "app/screens/bookshelf/bookshelf_screen.h"

#include "app/controllers/bookshelf/bookshelf_controller.h"
#include "app/controllers/bookshelf/bookshelf_texts.h"
#include "app/controllers/navigation/destinations.h"
#include "app/screens/bookshelf/bookshelf_list_capture.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/startup/window_lifecycle_watcher.h"
#include "app/theme/material_icons.h"
#include "app/theme/theme_role.h"
#include "app/widgets/bookshelf/bookshelf_book_card.h"
#include "app/widgets/bookshelf/bookshelf_cache_dialog.h"
#include "app/widgets/bookshelf/bookshelf_job_banner.h"
#include "app/widgets/bookshelf/bookshelf_status_view.h"
#include "app/widgets/kit/auth_icons.h"
#include "app/widgets/kit/busy_ring.h"
#include "app/widgets/kit/confirm_dialog.h"
#include "app/widgets/kit/navigator.h"
#include "app/widgets/kit/page_standing.h"
#include "app/widgets/kit/pull_to_refresh.h"
#include "app/widgets/kit/retire_widget.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "app/widgets/zaze_text/script_texts.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

constexpr QRgb kShelfGreen = 0xFF2E7D32;
constexpr QRgb kShelfRed = 0xFFD32F2F;

QToolButton *barAction(QWidget *parent, const QString &name, char16_t glyph, const QString &tooltip)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setToolTip(ZazeTextTransformer::transform(parent, tooltip));
    button->setIcon(AuthIcons::glyphIcon(glyph, QColor(kShelfGreen), 22));
    return button;
}

// The default behind m_openReader. It finishes when the navigation task does, which
// openDownloadedBook counts on to renew the card after reading.
QCoro::Task<> openProcessReader(QWidget *context, Clock &clock, BookModel book)
{
    QCoro::Task<> reading = Destinations::openFrom(context, clock,
        [book = std::move(book)](Destinations &destinations) { return destinations.openBookReader(book); });
    co_await std::move(reading);
}

} // namespace

// The page and the controller share the backend: the page uses its own pointer for page counts,
// missing content and the image cache.
BookshelfScreen::BookshelfScreen(
    BookshelfOpening opening, Clock &clock, std::shared_ptr<BookshelfBackend> backend, QWidget *parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_backend(backend)
    , m_controller(new BookshelfController(clock, std::move(backend), std::move(opening), this))
    , m_openReader([&clock](QWidget *context, BookModel book) { return openProcessReader(context, clock, book); })
{
    setObjectName(u"bookshelf-screen"_s);
    // The controller puts its questions through this callback, so the dialog opens over the page
    // and the controller needs no widget.
    m_controller->setAsk([this](QString title, QString text) {
        return showConfirmDialog(
            this, ConfirmDialogTexts {title, text, BookshelfTexts::cancel, BookshelfTexts::deleteAction, true});
    });
    // Holds the clock by reference, so the clock must outlive the controller.
    m_controller->setFrameEnd([&clock] { return clock.delay(std::chrono::milliseconds(0)); });
    // m_list is created further down. The lambda reads the member when it is called, so the
    // controller must not use it before the constructor gets there.
    m_controller->setScrollToTop([this] { m_list->verticalScrollBar()->setValue(0); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    buildAppBar(layout);

    auto *top = new QWidget(this);
    auto *topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(16, 0, 16, 0);
    topLayout->setSpacing(10);
    m_bannerHolder = new QVBoxLayout;
    topLayout->addLayout(m_bannerHolder);
    auto *bulkCard = new QWidget(top);
    bulkCard->setObjectName(u"bookshelf-bulk-card"_s);
    setThemeRole(bulkCard, ThemeRole::Card);
    bulkCard->setAttribute(Qt::WA_StyledBackground);
    auto *bulkLayout = new QVBoxLayout(bulkCard);
    bulkLayout->setContentsMargins(14, 12, 14, 12);
    m_bulk = new QPushButton(bulkCard);
    m_bulk->setObjectName(u"bookshelf-bulk-button"_s);
    connect(m_bulk, &QPushButton::clicked, this, [this] {
        const QList<BookModel> &books = m_controller->books();
        // Decided from the books at the moment of the click. With 2 of 3 books downloaded it
        // downloads, with 3 of 3 it asks about clearing. all_of is true for an empty list, hence
        // the separate isEmpty test.
        const bool allDownloaded = !books.isEmpty()
            && std::all_of(books.begin(), books.end(), [](const BookModel &book) { return book.isDownloaded; });
        GlobalErrorHandler::startGuarded(
            allDownloaded ? m_controller->confirmClearAllDownloaded() : m_controller->downloadAllBooks());
    });
    bulkLayout->addWidget(m_bulk);
    auto *caption = ScriptTexts::label(bulkCard, BookshelfTexts::bulkCaption, 0.85);
    caption->setObjectName(u"bookshelf-bulk-caption"_s);
    caption->setStyleSheet(u"color: #8A8A8A;"_s);
    bulkLayout->addWidget(caption);
    topLayout->addWidget(bulkCard);

    m_filter = new QWidget(top);
    m_filter->setObjectName(u"bookshelf-category-filter"_s);
    auto *filterLayout = new QVBoxLayout(m_filter);
    filterLayout->setContentsMargins(0, 0, 0, 0);
    filterLayout->addWidget(ScriptTexts::label(m_filter, BookshelfTexts::categoriesHeading, 1.0, true));
    auto *chipScroll = new QScrollArea(m_filter);
    chipScroll->setObjectName(u"bookshelf-chips"_s);
    chipScroll->setWidgetResizable(true);
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The fixed height keeps the filter from growing with the number of categories; chips that do
    // not fit are reached by scrolling sideways.
    chipScroll->setFixedHeight(48);
    chipScroll->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    auto *chips = new QWidget;
    m_chipRow = new QHBoxLayout(chips);
    m_chipRow->setContentsMargins(0, 0, 0, 0);
    m_chipRow->setSpacing(8);
    // The layout is already set on chips here, as a scroll area does not show a widget that gets
    // its layout afterwards. The area takes ownership of chips.
    chipScroll->setWidget(chips);
    filterLayout->addWidget(chipScroll);
    topLayout->addWidget(m_filter);
    layout->addWidget(top);

    m_list = new QScrollArea;
    m_list->setObjectName(u"bookshelf-list"_s);
    m_list->setWidgetResizable(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    // The scrolled content is what the export captures.
    m_content = new QWidget;
    m_content->setObjectName(u"bookshelf-content"_s);
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(16, 4, 16, 24);
    m_contentLayout->setSpacing(12);
    // Part of the scrolled content, so the circles scroll along with the cards and appear in the
    // exported picture.
    m_authorSlot = new QWidget(m_content);
    m_authorSlot->setObjectName(u"bookshelf-author-circles"_s);
    auto *slotLayout = new QVBoxLayout(m_authorSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    m_authorSlot->setVisible(false);
    m_contentLayout->addWidget(m_authorSlot);
    // Filled by drawList with either the book rows or a single status view.
    m_cardsLayout = new QVBoxLayout;
    m_cardsLayout->setSpacing(12);
    m_contentLayout->addLayout(m_cardsLayout);
    // Takes the spare height, so a few cards stay at the top instead of spreading over the page.
    m_contentLayout->addStretch();
    m_list->setWidget(m_content);
    // The list reaches the page through this widget; it is m_pull, not m_list, that goes into the
    // page's layout.
    m_pull = new PullToRefresh(m_list, [this] { return m_controller->triggerRefresh(true); });
    m_pull->setObjectName(u"bookshelf-pull"_s);
    layout->addWidget(m_pull, 1);

    // Cards are built as their rows come near the viewport.
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { buildNearCards(); });
    // The range changes when the content grows or the window is resized, which can bring rows near
    // the viewport without a scroll.
    connect(m_list->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { buildNearCards(); });
    connect(m_controller, &BookshelfController::changed, this, &BookshelfScreen::refreshView);
    connect(m_controller, &BookshelfController::message, this, &BookshelfScreen::showMessage);
    // Draws the controller's state before start() has run, so the page is filled in before it is
    // first shown.
    refreshView();
}

BookshelfScreen::~BookshelfScreen()
{
    // Runs while the page's members still exist. The controller is a child and is itself deleted
    // later, in the base destructor, when the members its callbacks use are gone.
    m_controller->dispose();
}

// Reads the opening's title from the controller, so the controller must exist before this runs.
// The click handlers touch the page and controller later, when clicked.
void BookshelfScreen::buildAppBar(QVBoxLayout *layout)
{
    auto *bar = new QWidget(this);
    bar->setObjectName(u"bookshelf-app-bar"_s);
    setThemeRole(bar, ThemeRole::AppBar);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 8, 8, 8);
    auto *back = new QToolButton(bar);
    back->setObjectName(u"bookshelf-back"_s);
    back->setAutoRaise(true);
    back->setIcon(AuthIcons::glyphIcon(MaterialIcons::arrowBack, QColor(kShelfGreen), 22));
    connect(back, &QToolButton::clicked, this, [this] { Navigator::closePage(this); });
    row->addWidget(back);
    const std::optional<QString> &title = m_controller->opening().title;
    // The default stands in for a missing title; a title that is present but empty is shown as it
    // is.
    auto *titleLabel = ScriptTexts::label(bar, title.value_or(BookshelfTexts::defaultTitle), 1.15, true);
    titleLabel->setObjectName(u"bookshelf-title"_s);
    titleLabel->setAlignment(Qt::AlignCenter);
    row->addWidget(titleLabel, 1);
    m_export = barAction(bar, u"bookshelf-export"_s, MaterialIcons::share, BookshelfTexts::exportTooltip);
    connect(
        m_export, &QToolButton::clicked, this, [this] { GlobalErrorHandler::startGuarded(saveBookshelfScreenshot()); });
    row->addWidget(m_export);
    // Takes the export button's place in the row while an export runs: refreshView shows one and
    // hides the other.
    auto *busy = new BusyRing(QColor(kShelfGreen), 2, bar);
    busy->setObjectName(u"bookshelf-export-busy"_s);
    busy->setFixedSize(22, 22);
    busy->setVisible(false);
    m_exportBusy = busy;
    row->addWidget(busy);
    auto *cache = barAction(bar, u"bookshelf-cache"_s, MaterialIcons::storage, BookshelfTexts::cacheTooltip);
    connect(cache, &QToolButton::clicked, this, [this] { GlobalErrorHandler::startGuarded(showCacheManagement()); });
    row->addWidget(cache);
    auto *refresh = barAction(bar, u"bookshelf-refresh"_s, MaterialIcons::refresh, BookshelfTexts::refreshTooltip);
    connect(refresh, &QToolButton::clicked, this,
        [this] { GlobalErrorHandler::startGuarded(m_controller->triggerRefresh()); });
    row->addWidget(refresh);
    layout->addWidget(bar);
}

// Replaces whatever the slot holds; null leaves it empty and hidden. On a downloaded-only shelf
// the slot stays hidden even with a section in it, and refreshView applies the same rule.
void BookshelfScreen::setAuthorCirclesSection(QWidget *section)
{
    QLayout *slotLayout = m_authorSlot->layout();
    while (QLayoutItem *item = slotLayout->takeAt(0)) {
        retireWidget(item->widget());
        // takeAt hands over the layout item, and deleting that leaves its widget alone, so widget
        // and item are disposed of separately.
        delete item;
    }
    if (section)
        slotLayout->addWidget(section);
    m_authorSlot->setVisible(section && !m_controller->opening().downloadedOnly);
}

// Later calls do nothing, so neither a second show nor a call by hand followed by a show starts
// the controller twice.
void BookshelfScreen::start()
{
    if (m_started)
        return;
    m_started = true;
    m_controller->start();
}

void BookshelfScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    ScriptTexts::refresh(this);
    // The flag also guards this connection: start() below sets it, so hiding and showing the page
    // again does not connect twice and have each state change handled twice. A page started by
    // hand before its first show gets no connection.
    if (!m_started) {
        // Resumes of the application refresh the shelf.
        if (WindowLifecycleWatcher *watcher = pageStanding::lifecycleWatcherAbove(this))
            connect(watcher, &WindowLifecycleWatcher::stateChanged, m_controller,
                &BookshelfController::didChangeAppLifecycleState);
    }
    start();
}

// ---- drawing the state ----

void BookshelfScreen::refreshView()
{
    const BookshelfController &shelf = *m_controller;
    m_export->setVisible(!shelf.isExporting());
    m_export->setEnabled(!shelf.isExporting());
    m_exportBusy->setVisible(shelf.isExporting());

    retireWidget(m_banner);
    // Of several jobs just the first gets a banner; the next takes over when a later refresh finds
    // it at the front.
    if (!shelf.jobs().isEmpty()) {
        m_banner = new BookshelfJobBanner(shelf.jobs().first(),
            [this](const TransferJob &job) { GlobalErrorHandler::startGuarded(m_controller->retryJob(job)); });
        m_bannerHolder->addWidget(m_banner);
    }

    const QList<BookModel> &books = shelf.books();
    // Must stay the same test as in the button's click handler, or the label would name one action
    // and the click do the other. An empty shelf gives false: the button offers the download and
    // is disabled below.
    const bool allDownloaded = !books.isEmpty()
        && std::all_of(books.begin(), books.end(), [](const BookModel &book) { return book.isDownloaded; });
    ScriptTexts::setText(m_bulk, allDownloaded ? BookshelfTexts::clearAllButton : BookshelfTexts::downloadAllButton);
    // Keeps the button's mode readable apart from its label, which varies with the script.
    m_bulk->setProperty("clearsAll", allDownloaded);
    m_bulk->setIcon(AuthIcons::glyphIcon(
        allDownloaded ? MaterialIcons::deleteSweep : MaterialIcons::cloudDownload, QColor(Qt::white), 20));
    // name() gives the colour as #rrggbb: #d32f2f when the button clears, #2e7d32 when it
    // downloads.
    m_bulk->setStyleSheet(
        u"QPushButton { color: white; background: %1; border: none; border-radius: 12px;"
        " padding: 10px 16px; font-weight: bold; } QPushButton:disabled { background: #9E9E9E; }"_s.arg(
            QColor(allDownloaded ? kShelfRed : kShelfGreen).name()));
    // Disabled during a bulk run too, so a second click cannot start another on top of it.
    m_bulk->setEnabled(!books.isEmpty() && !shelf.isBulkBusy());

    m_filter->setVisible(shelf.showCategoryFilter());
    if (shelf.showCategoryFilter())
        refreshChips();
    // The layout's item count tells whether a section has been set, as no pointer to it is kept.
    m_authorSlot->setVisible(m_authorSlot->layout()->count() > 0 && !shelf.opening().downloadedOnly);
    refreshList();
}

// Builds all chips anew, including the one whose click led here through refreshView. Deleting that
// chip directly would destroy it inside its own signal.
void BookshelfScreen::refreshChips()
{
    // The last item is the stretch, which has no widget, so the pointer passed on for it is null.
    while (QLayoutItem *item = m_chipRow->takeAt(0)) {
        retireWidget(item->widget());
        delete item;
    }
    const auto addChip = [this](const QString &name, const QString &label, std::optional<QString> id) {
        auto *chip = new QPushButton;
        chip->setObjectName(name);
        setThemeRole(chip, ThemeRole::Chip);
        chip->setCheckable(true);
        // The chip for all categories carries no id and is therefore checked when the controller
        // has no category selected.
        chip->setChecked(id == m_controller->selectedCategoryId());
        // Choosing another category would change the list under a running export.
        chip->setEnabled(!m_controller->isExporting());
        ScriptTexts::setText(chip, label);
        connect(chip, &QPushButton::clicked, this, [this, id] {
            m_controller->selectCategory(id);
            // A click flips a checkable button by itself. The redraw sets every check from the
            // controller again, so a click on the chip already selected does not leave it
            // unchecked while its category still applies.
            refreshView();
        });
        m_chipRow->addWidget(chip);
    };
    addChip(u"bookshelf-chip-all"_s, BookshelfTexts::allCategories, std::nullopt);
    for (const BookCategory &category : m_controller->catalogCategories())
        addChip(u"bookshelf-chip-"_s + category.id, category.name, category.id);
    m_chipRow->addStretch();
}

void BookshelfScreen::refreshList()
{
    // Drawing can call back into a refresh before it is done (a retired row's focus moving and scrolling the list,
    // a new card's page count read at once): that one runs after this one, over the state this one leaves.
    if (m_drawingList) {
        m_listStale = true;
        return;
    }
    m_drawingList = true;
    // Clears the flag on an exception as well; left set, it would make each later refresh return
    // without drawing.
    const auto drawn = qScopeGuard([this] { m_drawingList = false; });
    do {
        // Cleared before drawing, so a request made during drawList sets it again and brings
        // another pass. Several requests within one pass cost a single extra one.
        m_listStale = false;
        drawList();
    } while (m_listStale);
}

// Shows a status view while loading or when no book is visible, otherwise one row per visible
// book. Rows are matched by id, so books that stay visible keep their cards when the filter or the
// order changes.
void BookshelfScreen::drawList()
{
    const BookshelfController &shelf = *m_controller;
    const QList<BookModel> visible = shelf.visibleBooks();
    retireWidget(m_statusView);
    if (shelf.isLoading() || visible.isEmpty()) {
        while (QLayoutItem *item = m_cardsLayout->takeAt(0))
            delete item;
        // The maps are emptied before any row is retired. Retiring can scroll the list and so call
        // buildNearCards, which then finds no rows and returns at once.
        const QHash<QString, QWidget *> retired = std::exchange(m_rows, {});
        m_rowBooks.clear();
        m_cards.clear();
        m_shownIds.clear();
        for (QWidget *row : retired)
            retireWidget(row); // its card goes with it
        BookshelfStatusInputs inputs;
        // Before the first refresh attempt nothing is known about the connection, so the shelf
        // does not count as offline yet.
        const bool offline = shelf.refreshAttempted() && !shelf.lastRefreshOnline();
        if (shelf.isLoading()) {
            inputs.mode = shelf.showSlowNetworkHint() ? BookshelfStatusInputs::Mode::SlowNetwork
                                                      : BookshelfStatusInputs::Mode::Spinner;
            inputs.reload = [this] { GlobalErrorHandler::startGuarded(m_controller->triggerRefresh(true)); };
            if (shelf.chinaDefaultOfflineEnabled() || offline)
                inputs.reportSource = u"bookshelf_loading"_s;
        } else {
            inputs.mode = BookshelfStatusInputs::Mode::Empty;
            // Needs a shelf without any books. If 5 books are there but none in the chosen
            // category, an offline shelf still shows the category message and gets no report
            // source.
            const bool offlineEmpty = shelf.books().isEmpty() && offline;
            inputs.message = offlineEmpty    ? BookshelfTexts::offlineEmpty
                : shelf.selectedCategoryId() ? BookshelfTexts::noBooksInCategory
                                             : BookshelfTexts::noBooks;
            inputs.reload = [this] { GlobalErrorHandler::startGuarded(m_controller->triggerRefresh()); };
            if (offlineEmpty)
                inputs.reportSource = u"bookshelf_empty"_s;
        }
        inputs.reporting = shelf.isReportingIssue();
        inputs.report = [this](QString source) {
            GlobalErrorHandler::startGuarded(m_controller->reportChinaIssue(std::move(source)));
        };
        auto *view = new BookshelfStatusView(std::move(inputs), m_content);
        // Fills the viewport less 40 pixels, but at least 240: a viewport of 700 gives 660, one of
        // 200 gives 240.
        view->setMinimumHeight(std::max(240, m_list->viewport()->height() - 40));
        m_cardsLayout->addWidget(view);
        m_statusView = view;
        ScriptTexts::refresh(view);
        return;
    }
    QStringList ids;
    for (const BookModel &book : visible)
        ids.append(book.id);
    // The lists compare by order too, so a reordering rebuilds the layout. With the same ids in
    // the same order the rows stay put and just their contents are renewed below.
    if (ids != m_shownIds) {
        // One row per book; a row gets its card when it comes near the viewport.
        QHash<QString, QWidget *> kept;
        // Deletes the layout items alone. The row widgets remain children of the content and are
        // added again below in the new order.
        while (QLayoutItem *item = m_cardsLayout->takeAt(0))
            delete item;
        for (const BookModel &book : visible) {
            // take() moves a reused row out of m_rows, so what remains there after the loop are
            // the rows of books no longer visible. Ids must be unique, as kept holds one row per
            // id.
            QWidget *row = m_rows.take(book.id);
            if (!row) {
                row = new QWidget(m_content);
                row->setObjectName(u"bookshelf-row-"_s + book.id);
                auto *rowLayout = new QVBoxLayout(row);
                rowLayout->setContentsMargins(0, 0, 0, 0);
                // Gives the scroll bar a realistic range before the cards exist: 100 rows
                // estimated at 150 with 12 between them take 16188 pixels. Without a height the
                // empty rows would collapse and nearly all count as near the viewport.
                row->setFixedHeight(m_rowEstimate);
            }
            m_cardsLayout->addWidget(row);
            row->show(); // now, not on the next turn: the layout places only shown rows
            kept.insert(book.id, row);
        }
        // m_rows and m_shownIds describe the new list before the leftover rows are retired, so a
        // scroll set off by retiring works on the rows that stay.
        const QHash<QString, QWidget *> retired = std::exchange(m_rows, kept);
        m_shownIds = ids;
        for (auto it = retired.cbegin(); it != retired.cend(); ++it) {
            m_cards.remove(it.key());
            retireWidget(it.value());
        }
    }
    // Renewed even when the ids are unchanged, since a book's data, such as its downloaded flag,
    // can change under the same id. Cards built later by scrolling are made from these copies.
    m_rowBooks.clear();
    for (const BookModel &book : visible)
        m_rowBooks.insert(book.id, book);
    for (const BookModel &book : visible) {
        if (m_cards.contains(book.id))
            showCardState(book);
    }
    // Comes after m_rowBooks is filled, because rows whose book is missing there are passed over.
    buildNearCards();
    ScriptTexts::refresh(m_content);
}

// Combines the controller's transfer state with the page's own lookups. The book must already have
// a card in m_cards, as the pointer found there is used without a test.
void BookshelfScreen::showCardState(const BookModel &book)
{
    const BookshelfController &shelf = *m_controller;
    BookshelfCardState state;
    state.downloading = shelf.isDownloading(book.id);
    state.fraction = shelf.downloadProgress().value(book.id, 0.0);
    state.statusText = shelf.downloadStatus().value(book.id);
    state.noContent = m_noContent.value(book.id, false);
    // Until the lookup has answered, the count stays unset, which the card can tell from a real
    // number.
    if (m_pageCounts.contains(book.id))
        state.pageCount = m_pageCounts.value(book.id);
    m_cards.value(book.id)->setBook(book, state);
    // Comes last because a lookup that finishes at once calls refreshList from inside this call.
    lookUpCardDetails(book);
}

// Gives cards to the rows in the viewport and a margin above and below it, or to every row when
// all is true. Cards are not removed here, so scrolling back rebuilds nothing; they go with their
// rows in drawList.
void BookshelfScreen::buildNearCards(bool all)
{
    if (m_rows.isEmpty())
        return;
    // The rows' places: the content takes its full height first (the list gives it that on its next layout), as a
    // layout squeezed into the old height would put every row at the top.
    const int needed = m_contentLayout->totalMinimumSize().height();
    if (m_content->height() < needed)
        m_content->resize(m_content->width(), needed);
    // Makes the layout place the rows now, so that the geometry read in the loop is current.
    m_contentLayout->activate();
    const int top = m_list->verticalScrollBar()->value();
    const int beyond = kRowsBeyond * (m_rowEstimate + m_cardsLayout->spacing());
    // With a margin of 486, an offset of 1000 and a viewport of 600, the rows touching 514 to 2086
    // get cards.
    const int from = top - beyond;
    const int to = top + std::max(m_list->viewport()->height(), 1) + beyond;
    bool built = false;
    // Copies: a new card's state can refresh the list, which may replace both.
    const QStringList ids = m_shownIds;
    for (const QString &id : ids) {
        QWidget *row = m_rows.value(id);
        // Looked up afresh on each turn: showing an earlier card may have refreshed the list, and
        // so dropped this row or already built its card.
        if (!row || m_cards.contains(id) || !m_rowBooks.contains(id))
            continue;
        const QRect at = row->geometry();
        if (!all && (at.bottom() < from || at.top() > to))
            continue;
        auto *card = new BookshelfBookCard(m_clock, m_rowBooks.value(id),
            BookshelfBookCard::Actions {
                .open
                = [this](const BookModel &chosen) { GlobalErrorHandler::startGuarded(openDownloadedBook(chosen)); },
                .download =
                    [this](const BookModel &chosen) {
                        GlobalErrorHandler::startGuarded(m_controller->downloadBook(chosen));
                    },
                .remove =
                    [this](const BookModel &chosen) {
                        GlobalErrorHandler::startGuarded(m_controller->confirmDeleteBook(chosen));
                    },
                .openAuthor =
                    [this](const QString &authorName) {
                        GlobalErrorHandler::startGuarded(
                            Destinations::openFrom(this, m_clock, [authorName](Destinations &destinations) {
                                return destinations.openAuthorProfile(authorName);
                            }));
                    },
            },
            m_coverServices, row);
        // Lifts the placeholder's fixed height in both directions, so the card now decides how
        // tall the row is.
        row->setMinimumHeight(0);
        row->setMaximumHeight(QWIDGETSIZE_MAX);
        row->layout()->addWidget(card);
        // Shown at once, since a layout leaves hidden widgets out of the size hint read next.
        card->show();
        // The list lays its rows out at their least height: the rows still empty take a card's.
        const int estimate = std::max(row->minimumSizeHint().height(), 1);
        if (estimate != m_rowEstimate) {
            m_rowEstimate = estimate;
            const QHash<QString, QWidget *> rows = m_rows;
            for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
                // The row in hand is not in m_cards yet, so it is excluded by name; otherwise it
                // would be fixed to the estimate again and could not follow its card.
                if (!m_cards.contains(it.key()) && it.value() != row)
                    it.value()->setFixedHeight(estimate);
            }
        }
        // Entered before the state is shown, because showCardState finds the card through this
        // map.
        m_cards.insert(id, card);
        // value() returns a copy, which stays valid even if the call refreshes the list and clears
        // m_rowBooks.
        showCardState(m_rowBooks.value(id));
        built = true;
    }
    if (built)
        ScriptTexts::refresh(m_content);
}

// Starts the page count lookup for a downloaded book and the missing content lookup for any other.
// Each redraw of a card comes through here and a finished lookup can itself cause a redraw, so the
// marks below are what keeps the two from chasing each other.
void BookshelfScreen::lookUpCardDetails(const BookModel &book)
{
    if (book.isDownloaded && !m_pageCounts.contains(book.id)) {
        if (m_pageCountAsked.contains(book.id))
            return;
        // Marked before the lookup starts, as one that finishes at once removes the mark itself.
        // Marked afterwards, the id would stay in the set and block later lookups.
        m_pageCountAsked.insert(book.id);
        GlobalErrorHandler::startGuarded(lookUpPageCount(book.id));
    } else if (!book.isDownloaded && !m_noContent.contains(book.id)) {
        // Serves as the provisional answer and as the mark that the question was put. Nothing here
        // removes the entry, so the page asks once per book.
        m_noContent.insert(book.id, false);
        GlobalErrorHandler::startGuarded(lookUpNoContent(book.id));
    }
}

QCoro::Task<> BookshelfScreen::lookUpNoContent(QString bookId)
{
    QPointer self = this;
    // The coroutine's own share keeps the backend alive through the wait, even if the page is
    // destroyed meanwhile.
    const std::shared_ptr<BookshelfBackend> backend = m_backend;
    bool none = false;
    try {
        QCoro::Task<bool> asking = backend->isBookNoContent(bookId);
        none = co_await std::move(asking);
    } catch (const std::exception &) {
        none = false; // a failed lookup counts as a book with content
    }
    // The map already holds false from before the lookup, so just a positive answer needs storing
    // and a redraw.
    if (!self || !none)
        co_return;
    m_noContent.insert(bookId, true);
    refreshList();
}

QCoro::Task<> BookshelfScreen::lookUpPageCount(QString bookId)
{
    QPointer self = this;
    const std::shared_ptr<BookshelfBackend> backend = m_backend;
    std::optional<int> pages;
    try {
        QCoro::Task<std::optional<int>> reading = backend->storedPageCount(bookId);
        pages = co_await std::move(reading);
    } catch (const std::exception &) {
        pages.reset();
    }
    if (!self)
        co_return;
    // With a count stored the mark has done its work. Removing it lets the count be read again
    // once openDownloadedBook drops it.
    m_pageCountAsked.remove(bookId);
    // A missing count or a failed read is kept as 1, so the lookup is not repeated at the next
    // redraw.
    m_pageCounts.insert(bookId, pages.value_or(1));
    refreshList();
}

// ---- actions ----

void BookshelfScreen::showMessage(const BookshelfMessage &message)
{
    using Kind = BookshelfMessage::Kind;
    // A message marked kUntilDismissed is passed on without a duration, one that names none gets
    // 4000 milliseconds, and any other keeps its own.
    const std::optional<std::chrono::milliseconds> duration = message.duration == BookshelfMessage::kUntilDismissed
        ? std::nullopt
        : std::optional(message.duration.value_or(std::chrono::milliseconds(4000)));
    SnackBarContent content {.message = message.text, .duration = duration};
    switch (message.kind) {
    case Kind::Plain:
    case Kind::Info:
        content.icon = SnackBarContent::Icon::InfoOutline;
        content.background = QColor::fromRgba(0xFF2C3E50);
        break;
    case Kind::Success:
        content.icon = SnackBarContent::Icon::CheckCircle;
        content.background = QColor::fromRgba(0xFF1C9B63);
        break;
    case Kind::Warning:
        content.icon = SnackBarContent::Icon::InfoOutline;
        content.background = QColor::fromRgba(0xFFEF6C00);
        break;
    case Kind::Error:
        // Without a book to retry the shared error bar does the job, and the duration worked out
        // above is not used. With one, the bar is built here because it needs the retry action.
        if (!message.retryBook) {
            showErrorSnackBar(this, message.text);
            return;
        }
        content.icon = SnackBarContent::Icon::ErrorOutline;
        content.background = QColor::fromRgba(0xFFD32F2F);
        break;
    }
    if (message.retryBook) {
        // The action may be clicked after this call has returned and after the page is gone, hence
        // the guarded pointer and a copy of the book instead of a reference into the message.
        QPointer self = this;
        const BookModel book = *message.retryBook;
        content.action
            = SnackBarAction {BookshelfTexts::retry, [self, book] {
                                  if (self)
                                      GlobalErrorHandler::startGuarded(self->m_controller->downloadBook(book));
                              }};
    }
    // With no host found for the page, the message is dropped.
    if (SnackBarHost *host = SnackBarHost::of(this))
        host->enqueue(std::move(content));
}

QCoro::Task<> BookshelfScreen::openDownloadedBook(BookModel book)
{
    // An open request for a book that is not downloaded is ignored: nothing is recorded and no
    // reader opens.
    if (!book.isDownloaded)
        co_return;
    QPointer self = this;
    m_controller->recordBookOpen(book);
    // Kept apart because the book itself is moved into the reader call, while the id is needed
    // after the wait.
    const QString bookId = book.id;
    QCoro::Task<> reading = m_openReader(this, std::move(book));
    co_await std::move(reading);
    if (!self)
        co_return;
    // The reader may have stored a new page count and reading place.
    m_pageCounts.remove(bookId);
    // Leads through drawList to showCardState, which finds the count missing and starts a new
    // lookup for a book that has a card.
    refreshView();
}

QCoro::Task<> BookshelfScreen::saveBookshelfScreenshot()
{
    // The picture shows every card: the rows not built yet are built first.
    if (!m_controller->isExporting())
        buildNearCards(true);
    // The capture target holds a guarded pointer to the list, so the export may keep it after the
    // page is closed.
    QCoro::Task<> exporting
        = m_controller->saveBookshelfScreenshot(std::make_shared<BookshelfListCapture>(m_list, m_clock));
    co_await std::move(exporting);
}

QCoro::Task<> BookshelfScreen::showCacheManagement()
{
    QPointer self = this;
    const std::shared_ptr<BookshelfBackend> backend = m_backend;
    QCoro::Task<std::optional<ImageCacheStats>> reading = backend->imageCacheStats();
    const std::optional<ImageCacheStats> stats = co_await std::move(reading);
    // The dialog opens over the page, so there is nothing to ask once the page has gone during the
    // reading.
    if (!self)
        co_return;
    QCoro::Task<bool> asking = BookshelfCacheDialog::ask(this, stats);
    const bool clear = co_await std::move(asking);
    if (!clear)
        co_return;
    // Clearing goes through the local backend pointer, so it is carried out once confirmed even if
    // the page has closed; the notice afterwards needs the page and tests for it.
    QCoro::Task<> clearing = backend->clearImageCache();
    co_await std::move(clearing);
    if (self)
        showInfoSnackBar(this, BookshelfTexts::cacheCleared, std::nullopt, std::chrono::milliseconds(4000));
}
