/*
 * Shows the search field, a progress bar and a scrolling body that is rebuilt from the
 * controller's state. Typing goes to the controller, whose changed signal leads to showState(),
 * which empties the body and fills it with the idle panel, a message, or a summary and one card
 * per kind of hit. Cards start with a batch of tiles, and growSections() adds more as the reader
 * nears the end. Tiles look up their data in the catalogue stored with the results and call the
 * openers when tapped. The owner calls start() once the page is in place.
 */
#include "app/screens/home/home_search_screen.h"

#include "app/controllers/navigation/destinations.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/home/home_search_texts.h"
#include "app/theme/app_colors.h"
#include "app/theme/display_settings.h"
#include "app/theme/material_icons.h"
#include "app/widgets/home/home_search_result_tile.h"
#include "app/widgets/kit/app_panel.h"
#include "app/widgets/kit/flow_layout.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/kit/navigator.h"
#include "app/widgets/zaze_text/script_texts.h"
#include "app/widgets/zaze_text/zaze_text.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

using namespace Qt::StringLiterals;
using Kind = HomeSearchEntries::Kind;

namespace {

const QColor kSearchInk(0x0F, 0x17, 0x2A);
const QColor kSearchMuted(0x47, 0x55, 0x69);

// Light ink means the page has a dark look. QColor lightness runs from 0 to 255, so white ink
// gives 255 and counts as light, while black gives 0.
bool isLightInk(const QColor &ink)
{
    return ink.lightness() > 128;
}

ZazeText *searchText(const QString &text, qreal size, int weight, QColor color, QWidget *parent)
{
    return new ZazeText(text, TextStyle {.color = color, .fontSize = size, .fontWeight = weight}, parent);
}

QToolButton *searchIconButton(char16_t icon, const QString &tooltip, const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    auto *layout = new QHBoxLayout(button);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(new MaterialIcon(icon, 22, kSearchInk, button), 0, Qt::AlignCenter);
    button->setFixedSize(36, 36);
    return button;
}

// A chip of the idle panel or the summary: an optional icon and a label on a translucent pill.
QWidget *searchChip(const QString &label, std::optional<char16_t> icon, const QColor &ink, QWidget *parent)
{
    auto *chip = new QWidget(parent);
    chip->setAttribute(Qt::WA_StyledBackground);
    chip->setObjectName(u"search-chip"_s);
    // The white fill is faint under light ink (38 of 255, about 15 percent) and strong under dark
    // ink (170, about 67 percent), so the label stands out in both looks. The id selector keeps
    // the style off the icon and the label inside.
    chip->setStyleSheet(u"#search-chip { background: rgba(255, 255, 255, %1); border-radius: 14px; }"_s.arg(
        isLightInk(ink) ? 38 : 170));
    auto *layout = new QHBoxLayout(chip);
    layout->setContentsMargins(10, 5, 12, 5);
    layout->setSpacing(6);
    if (icon)
        layout->addWidget(new MaterialIcon(*icon, 16, ink, chip));
    layout->addWidget(searchText(label, 12, QFont::DemiBold, ink, chip));
    return chip;
}

QString sectionTitleOf(Kind kind)
{
    switch (kind) {
    case Kind::Book:
        return HomeSearchTexts::sectionBooks;
    case Kind::CurrentAffairs:
        return HomeSearchTexts::sectionCurrentAffairs;
    case Kind::Article:
        return HomeSearchTexts::sectionArticles;
    case Kind::Video:
        return HomeSearchTexts::sectionVideos;
    case Kind::Audio:
        return HomeSearchTexts::sectionAudio;
    }
    return {};
}

// Number of hits for one kind. showState() uses it to leave out empty sections and to tell
// addSection() how many tiles there can be.
qsizetype hitCount(const HomeSearchResults &results, Kind kind)
{
    switch (kind) {
    case Kind::Book:
        return results.books.size();
    case Kind::CurrentAffairs:
        return results.currentAffairs.size();
    case Kind::Article:
        return results.articles.size();
    case Kind::Video:
        return results.videos.size();
    case Kind::Audio:
        return results.audio.size();
    }
    return 0;
}

} // namespace

// Builds the fixed frame once: the bar, the progress line and the scroll area. What is inside
// m_body is replaced by each showState() call, so no widget that has to survive a state change
// belongs there. The last call draws the first state without waiting for a signal.
HomeSearchScreen::HomeSearchScreen(Clock &clock, HomeSearchController::Sources sources, HomeSearchController::Seed seed,
    Openers openers, PictureSourceLoader &loader, QWidget *parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_openers(std::move(openers))
    , m_loader(loader)
    , m_controller(new HomeSearchController(clock, std::move(sources), std::move(seed), this))
    , m_field(new QLineEdit(this))
    , m_clear(searchIconButton(MaterialIcons::close, HomeSearchTexts::clear, u"search-clear"_s, this))
    , m_progress(new QProgressBar(this))
    , m_scroll(new QScrollArea(this))
    , m_body(new QWidget(m_scroll))
    , m_bodyLayout(new QVBoxLayout(m_body))
{
    setObjectName(u"homeSearchScreen"_s);
    setAttribute(Qt::WA_StyledBackground);
    applyBackground();
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(12, 12, 12, 0);
    page->setSpacing(6);

    auto *bar = new QWidget(this);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(0, 0, 0, 0);
    barRow->setSpacing(6);
    QToolButton *back = searchIconButton(MaterialIcons::arrowBack, HomeSearchTexts::back, u"search-back"_s, bar);
    connect(back, &QToolButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->pop(this);
    });
    barRow->addWidget(back);
    barRow->addWidget(new MaterialIcon(MaterialIcons::search, 20, kSearchMuted, bar));
    m_field->setObjectName(u"search-field"_s);
    m_field->setFrame(false);
    m_field->setPlaceholderText(HomeSearchTexts::hint);
    m_field->setStyleSheet(u"QLineEdit { background: transparent; border: none; font-size: 15px; }"_s);
    barRow->addWidget(m_field, 1);
    m_clear->setParent(bar);
    barRow->addWidget(m_clear);
    page->addWidget(new AppPanel(bar, {.padding = {8, 6, 12, 6}, .radius = 22}, this));

    m_progress->setObjectName(u"search-progress"_s);
    // An equal minimum and maximum of 0 makes QProgressBar show a busy animation instead of a
    // percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(3);
    page->addWidget(m_progress);

    m_scroll->setObjectName(u"search-results"_s);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Clears the background of the area, its viewport and the body, so the page's gradient shows
    // through.
    m_scroll->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    m_bodyLayout->setContentsMargins(0, 16, 0, 120);
    m_bodyLayout->setSpacing(14);
    m_scroll->setWidget(m_body);
    page->addWidget(m_scroll, 1);

    // Clearing the field also emits textChanged, so the clear button needs no separate call to
    // reset the query.
    connect(m_field, &QLineEdit::textChanged, m_controller, &HomeSearchController::handleQueryChanged);
    connect(m_field, &QLineEdit::returnPressed, m_controller, &HomeSearchController::submitSearch);
    connect(m_clear, &QToolButton::clicked, this, [this] {
        m_field->clear();
        m_field->setFocus();
    });
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Grows one viewport height before the end. With a maximum of 3000 and a viewport of 800,
        // reaching 2200 adds a batch. If the content is shorter than that, a value of 0 already
        // qualifies, but only when the value changes.
        if (value >= m_scroll->verticalScrollBar()->maximum() - m_scroll->viewport()->height())
            growSections();
    });
    connect(m_controller, &HomeSearchController::changed, this, &HomeSearchScreen::showState);
    showState();
}

// The child widgets are still alive here and are deleted later by the QWidget base. Cutting the
// field's connections first keeps it from calling a controller that has been disposed.
HomeSearchScreen::~HomeSearchScreen()
{
    disconnect(m_field, nullptr, m_controller, nullptr);
    m_controller->dispose();
}

// To be called once the page has been pushed. The focus is set from the event loop rather than
// directly, and the timer is bound to the page, so it does not fire after the page is deleted.
void HomeSearchScreen::start()
{
    m_controller->start();
    QPointer<HomeSearchScreen> self(this);
    // After the first frame, while the page is still there.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->m_field->setFocus();
    });
}

// True while the corpus refreshes, or while a non-empty query has no answer of its own yet. With
// hits for "ab" stored and "abc" typed, it stays true until results for "abc" arrive or the search
// fails.
bool HomeSearchScreen::showsProgress() const
{
    const HomeSearchController &state = *m_controller;
    if (state.isRefreshingCorpus())
        return true;
    const auto &last = state.results();
    return !state.query().isEmpty() && (!last || last->query != state.query()) && !state.searchFailed();
}

// Empties the body for a rebuild. The section records go first because they point at row layouts
// owned by the cards removed below.
void HomeSearchScreen::clearBody()
{
    m_sections.clear();
    while (QLayoutItem *item = m_bodyLayout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Out of the tree at once, deleted once the event that rebuilt the body is over.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        // takeAt() passes the layout item to the caller, so it is deleted here. The stretch at the
        // end has an item but no widget.
        delete item;
    }
}

void HomeSearchScreen::applyBackground()
{
    // The page's gradient follows the dark look of the settings above it. Not the palette: the gradient itself
    // becomes the palette's window brush.
    const DisplaySettings *settings = DisplaySettings::find(this);
    const bool dark = settings && settings->isDarkMode();
    // Setting the style sheet can raise a palette change, which event() answers with showState()
    // and so with another call here. The new value is stored before the sheet is set, so that
    // nested call returns at this check instead of looping.
    if (m_darkBackground == dark)
        return;
    m_darkBackground = dark;
    setStyleSheet(u"#homeSearchScreen { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %1, "
                  u"stop:1 %2); }"_s.arg(dark ? u"#1D2B24"_s : u"#EEF4F1"_s, dark ? u"#24211B"_s : u"#F8F5EE"_s));
}

// Redraws everything that depends on the controller or the look of the page. It throws away the
// existing tiles, so sections the reader had grown start again from their first batch.
void HomeSearchScreen::showState()
{
    applyBackground();
    const HomeSearchController &state = *m_controller;
    m_clear->setVisible(!state.query().isEmpty());
    m_progress->setVisible(showsProgress());
    clearBody();
    const auto &last = state.results();
    // The order of the cases matters. An empty query shows the idle panel even after a failure,
    // and a failure hides older hits. Stored results are shown if they have hits or belong to the
    // current query. An older query without hits matches no case, which leaves the body blank
    // under the progress bar.
    if (state.query().isEmpty()) {
        addIdlePanel();
    } else if (state.searchFailed()) {
        addMessagePanel(HomeSearchTexts::searchFailed, QString(), u"search-failure"_s);
    } else if (last && (last->results.total() > 0 || last->query == state.query())) {
        // Hits of an older query stay under the progress bar until the new ones arrive.
        addSummary(last->results);
        // With a total of 0 the condition above has already required that the result belongs to
        // the current query, so the quoted text is what the field now asks for.
        if (last->results.total() == 0)
            addMessagePanel(HomeSearchTexts::emptyHeading,
                u"\""_s + last->query + u"\" "_s + HomeSearchTexts::emptyLineSuffix, u"search-empty"_s);
        for (const Kind kind : {Kind::Book, Kind::CurrentAffairs, Kind::Article, Kind::Video, Kind::Audio})
            if (const int count = int(hitCount(last->results, kind)); count > 0)
                addSection(sectionTitleOf(kind), kind, count);
    }
    // Takes up the spare height so that short content stays at the top. clearBody() removes it
    // with the rest, so it is added anew each time.
    m_bodyLayout->addStretch(1);
    ScriptTexts::refresh(this);
}

// The panel for an empty query: a heading, a line, one chip per kind of hit and, if the corpus
// reported an error, a warning box. The chips only inform; no click is connected to them.
void HomeSearchScreen::addIdlePanel()
{
    const QColor ink = inkColor();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(searchText(HomeSearchTexts::idleHeading, 19, QFont::Bold, ink, content));
    column->addWidget(searchText(HomeSearchTexts::idleLine, 13, QFont::Normal, mutedColor(), content));
    auto *chips = new QWidget(content);
    auto *flow = new FlowLayout(8, chips);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->addWidget(searchChip(HomeSearchTexts::sectionBooks, HomeSearchEntries::iconOf(Kind::Book), ink, chips));
    flow->addWidget(searchChip(HomeSearchTexts::sectionArticles, HomeSearchEntries::iconOf(Kind::Article), ink, chips));
    flow->addWidget(searchChip(
        HomeSearchTexts::sectionCurrentAffairs, HomeSearchEntries::iconOf(Kind::CurrentAffairs), ink, chips));
    flow->addWidget(searchChip(HomeSearchTexts::sectionVideos, HomeSearchEntries::iconOf(Kind::Video), ink, chips));
    flow->addWidget(searchChip(HomeSearchTexts::sectionAudio, HomeSearchEntries::iconOf(Kind::Audio), ink, chips));
    column->addWidget(chips);
    const std::optional<QString> &error = m_controller->corpusError();
    // An error made up of blanks is treated as none, so the box does not appear with just its
    // prefix.
    if (error && !error->trimmed().isEmpty()) {
        auto *warning = searchText(
            HomeSearchTexts::corpusErrorPrefix + *error, 13, QFont::Medium, QColor(0x9A, 0x34, 0x12), content);
        warning->setObjectName(u"search-corpus-warning"_s);
        auto *box = new AppPanel(warning,
            {.padding = {12, 10, 12, 10},
                .radius = 14,
                .color = QColor(0xFF, 0xED, 0xD5),
                .border = std::pair(QColor(0xFB, 0x92, 0x3C), 1.0)},
            content);
        column->addWidget(box);
    }
    auto *panel = new AppPanel(content, {}, m_body);
    panel->setObjectName(u"search-idle"_s);
    m_bodyLayout->addWidget(panel);
}

// Shared by the failed and the empty search. An empty line leaves out the second text, and the
// object name tells the two panels apart.
void HomeSearchScreen::addMessagePanel(const QString &heading, const QString &line, const QString &name)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(searchText(heading, 16, QFont::Bold, inkColor(), content));
    if (!line.isEmpty())
        column->addWidget(searchText(line, 13, QFont::Normal, mutedColor(), content));
    auto *panel = new AppPanel(content, {}, m_body);
    panel->setObjectName(name);
    m_bodyLayout->addWidget(panel);
}

// Adds the headline with the total and a chip with the count for each kind. Kinds without hits
// keep their chip with a 0, whereas showState() gives them no section.
void HomeSearchScreen::addSummary(const HomeSearchResults &results)
{
    const QColor ink = inkColor();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    const qsizetype total = results.total();
    auto *headline = searchText(
        total > 0 ? QString::number(total) + HomeSearchTexts::resultsFoundSuffix : HomeSearchTexts::noResults, 18,
        QFont::Bold, ink, content);
    headline->setObjectName(u"search-summary-headline"_s);
    column->addWidget(headline);
    auto *chips = new QWidget(content);
    auto *flow = new FlowLayout(8, chips);
    flow->setContentsMargins(0, 0, 0, 0);
    const std::pair<QString, qsizetype> metrics[] = {{HomeSearchTexts::metricBooks, results.books.size()},
        {HomeSearchTexts::metricArticles, results.articles.size()},
        {HomeSearchTexts::metricCurrentAffairs, results.currentAffairs.size()},
        {HomeSearchTexts::metricVideos, results.videos.size()}, {HomeSearchTexts::metricAudio, results.audio.size()}};
    for (const auto &[label, count] : metrics)
        flow->addWidget(searchChip(label + QString::number(count), std::nullopt, ink, chips));
    column->addWidget(chips);
    auto *panel = new AppPanel(
        content, {.gradient = AppColors::glassGradient(), .border = std::pair(QColor(255, 255, 255, 90), 1.0)}, m_body);
    panel->setObjectName(u"search-summary"_s);
    m_bodyLayout->addWidget(panel);
}

// Adds the card for one kind with its header and first tiles, and records it in m_sections so that
// growSections() can go on from there. The header names the full count, not the number of tiles
// shown so far.
void HomeSearchScreen::addSection(const QString &title, Kind kind, int count)
{
    auto *card = new QWidget(m_body);
    // The name doubles as the style selector below, which confines the panel fill to the card. It
    // is distinct because a rebuild adds at most one section per kind.
    card->setObjectName(u"search-section-"_s + QString::number(int(kind)));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(u"#%1 { background: %2; border-radius: 22px; }"_s.arg(
        card->objectName(), AppColors::panelBackground().name(QColor::HexArgb)));
    auto *rows = new QVBoxLayout(card);
    rows->setContentsMargins(0, 12, 0, 12);
    rows->setSpacing(2);
    auto *header = new QWidget(card);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 0, 16, 4);
    headerRow->setSpacing(10);
    const QColor accent = HomeSearchEntries::accentOf(kind);
    auto *badge = new QWidget(header);
    badge->setAttribute(Qt::WA_StyledBackground);
    // The badge uses the kind's accent at 16 percent opacity behind the fully coloured icon.
    // HexArgb is needed to carry that alpha into the style sheet.
    QColor tint = accent;
    tint.setAlphaF(0.16f);
    badge->setStyleSheet(u"background: %1; border-radius: 10px;"_s.arg(tint.name(QColor::HexArgb)));
    badge->setFixedSize(36, 36);
    auto *badgeLayout = new QHBoxLayout(badge);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    badgeLayout->addWidget(new MaterialIcon(HomeSearchEntries::iconOf(kind), 20, accent, badge), 0, Qt::AlignCenter);
    headerRow->addWidget(badge);
    headerRow->addWidget(
        searchText(title + u" ("_s + QString::number(count) + u")"_s, 16, QFont::Bold, inkColor(), header), 1);
    rows->addWidget(header);
    m_bodyLayout->addWidget(card);
    m_sections.append({kind, count, 0, rows});
    // The reference is taken after the append, since appending to the list can move its elements.
    // Do not append again while it is in use.
    Section &section = m_sections.last();
    // If the batch were 10, a section of 25 hits would show 10 here, then 20 and 25 after two
    // calls of growSections().
    const int first = std::min(count, kTileBatch);
    for (; section.shown < first; ++section.shown)
        rows->addWidget(new HomeSearchResultTile(entryAt(kind, section.shown), m_loader, card));
}

// Extends the first section that still has hidden hits and then stops, so sections fill from top
// to bottom. The new tiles raise the scroll maximum, and the reader has to near the new end before
// the next batch comes. It does nothing once all sections are complete.
void HomeSearchScreen::growSections()
{
    for (Section &section : m_sections) {
        if (section.shown >= section.count)
            continue;
        QWidget *card = section.rows->parentWidget();
        const int until = std::min(section.count, section.shown + kTileBatch);
        for (; section.shown < until; ++section.shown)
            section.rows->addWidget(new HomeSearchResultTile(entryAt(section.kind, section.shown), m_loader, card));
        // Refreshes just the card that grew, since the texts elsewhere are unchanged.
        ScriptTexts::refresh(card);
        return; // one batch per approach to the end
    }
}

// Builds the tile data for one hit. Results must be present and position must lie below the count
// of that kind, as neither is checked. The callbacks hold their own copy of the item and a weak
// pointer to the page, so a tap does not depend on the stored results and does nothing once the
// page is gone.
HomeSearchEntry HomeSearchScreen::entryAt(Kind kind, int position) const
{
    // Hits index the catalogue stored with them, never the current one.
    const HomeSearchController::LastResults &last = *m_controller->results();
    QPointer<const HomeSearchScreen> self(this);
    switch (kind) {
    case Kind::Book: {
        // Two lookups: the hit list gives an index into the catalogue. With book hits 7 and 2,
        // position 1 yields the catalogue's book at index 2.
        const BookModel book = last.catalog.books->at(last.results.books.at(position));
        return HomeSearchEntries::bookEntry(book, [self, book] {
            if (self && self->m_openers.openBook)
                self->m_openers.openBook(book);
        });
    }
    case Kind::CurrentAffairs:
    case Kind::Article: {
        // Current affairs and ordinary articles have separate hit lists but index the same article
        // catalogue. The flag picks the list and is passed on to the entry.
        const bool current = kind == Kind::CurrentAffairs;
        const HomeSearchArticleHit hit = (current ? last.results.currentAffairs : last.results.articles).at(position);
        const ArticleModel article = last.catalog.articles->at(hit.index);
        return HomeSearchEntries::articleEntry(article, hit, current, [self, article] {
            if (self && self->m_openers.openArticle)
                self->m_openers.openArticle(article);
        });
    }
    case Kind::Video:
    case Kind::Audio: {
        const bool audio = kind == Kind::Audio;
        // Videos and audio likewise share the course catalogue, so one course can appear in both
        // sections, and the flag decides how it opens.
        const Course course = last.catalog.courses->at((audio ? last.results.audio : last.results.videos).at(position));
        return HomeSearchEntries::mediaEntry(course, audio, [self, course, audio] {
            if (self)
                GlobalErrorHandler::startGuarded(
                    const_cast<HomeSearchScreen *>(self.data())->openCourse(course, audio));
        });
    }
    }
    return {};
}

QColor HomeSearchScreen::inkColor() const
{
    return palette().color(QPalette::WindowText);
}

// The text colour at 72 percent opacity, so it follows the ink in both the light and the dark
// look.
QColor HomeSearchScreen::mutedColor() const
{
    QColor muted = inkColor();
    muted.setAlphaF(0.72f);
    return muted;
}

bool HomeSearchScreen::event(QEvent *event)
{
    // Texts are built for the settings and look above the page; a page moved under new ones builds them again.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::PaletteChange) {
        // The base class handles the change first, so showState() reads the updated parent and
        // palette. Its answer is kept and returned, as the rebuild does not alter whether the
        // event was handled.
        const bool handled = QWidget::event(event);
        showState();
        return handled;
    }
    return QWidget::event(event);
}

// Records the opening first, then uses the page's own course opener if there is one and
// Destinations otherwise. The course is taken by value so that it stays valid while the coroutine
// is suspended, even if the tile that started it is deleted.
QCoro::Task<> HomeSearchScreen::openCourse(Course course, bool audio)
{
    if (m_openers.trackCourseOpen)
        m_openers.trackCourseOpen(course, audio);
    const HomeSearchEntries::CourseOpening opening = HomeSearchEntries::courseOpening(course, audio);
    if (m_openers.openCourse) {
        QCoro::Task<> showing = m_openers.openCourse(this, course, opening);
        co_await std::move(showing);
        co_return;
    }
    // Held in the coroutine until the opened page is done, so the destinations object outlives the
    // task it started.
    const std::unique_ptr<Destinations> destinations = Destinations::on(this, m_clock);
    QCoro::Task<> showing = destinations->openCourse(std::move(course), audio);
    co_await std::move(showing);
}
