/*
 * Shows the reader's search panel: a query field, a status line, result cards and an optional
 * replace field. The query and results live in the search object of WordViewerState; user actions
 * call that object and then refresh, which rewrites the labels, colours and rows from it. A search
 * runs on a worker, so the refresh right after it does not wait for its results, and a later
 * refresh has to show them. The replace tools are callbacks handed in from outside, and each is
 * checked before use.
 */
#include "app/widgets/reader/reader_search_panel.h"

#include "app/controllers/reader/word_viewer_state.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/theme/display_settings.h"
#include "app/theme/material_icons.h"
#include "app/utils/text/content_text.h"
#include "app/utils/text/number_isolation.h"
#include "app/widgets/kit/auth_icons.h"
#include "app/widgets/reader/reader_search_result_delegate.h"
#include "app/widgets/reader/reader_search_results_model.h"
#include "app/widgets/reader/reader_search_texts.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QColor inkOf(bool dark)
{
    return dark ? QColor(0xF3, 0xF4, 0xF6) : QColor(0x11, 0x18, 0x27);
}

QColor mutedOf(bool dark)
{
    return dark ? QColor(0x9C, 0xA3, 0xAF) : QColor(0x6B, 0x72, 0x80);
}

} // namespace

// Builds and connects the widgets, but the title, the close icon and the result delegate depend on
// the display settings and are set by the first refresh.
ReaderSearchPanel::ReaderSearchPanel(WordViewerState &state, QWidget *parent)
    : QFrame(parent)
    , m_state(state)
    , m_title(new QLabel(this))
    , m_close(new QToolButton(this))
    , m_field(new QLineEdit(this))
    , m_clear(nullptr)
    , m_status(new QLabel(this))
    , m_box(new QStackedWidget(this))
    , m_empty(new QLabel(m_box))
    , m_list(new QListView(m_box))
    , m_model(new ReaderSearchResultsModel(this))
{
    setObjectName(u"reader-search-panel"_s);
    setAttribute(Qt::WA_TranslucentBackground);
    m_title->setObjectName(u"reader-search-title"_s);
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(16);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_close->setObjectName(u"reader-search-close"_s);
    m_close->setAutoRaise(true);
    m_close->setCursor(Qt::PointingHandCursor);
    connect(m_close, &QToolButton::clicked, this, [this] {
        m_state.search().closePanel();
        refresh();
    });

    m_field->setObjectName(u"reader-search-field"_s);
    m_field->setPlaceholderText(ReaderSearchTexts::queryHint); // hints are shown as written
    m_field->setMinimumHeight(40);
    m_field->addAction(AuthIcons::glyphIcon(MaterialIcons::search, mutedOf(false)), QLineEdit::LeadingPosition);
    m_clear = m_field->addAction(
        AuthIcons::glyphIcon(MaterialIcons::close, mutedOf(false), 18), QLineEdit::TrailingPosition);
    m_clear->setObjectName(u"reader-search-clear"_s);
    connect(m_clear, &QAction::triggered, this, [this] {
        m_state.search().clear();
        refresh();
    });
    // No delay: every change searches the book again.
    connect(m_field, &QLineEdit::textEdited, this, &ReaderSearchPanel::search);
    // Return runs the search again for the text as it stands, even when nothing was edited.
    connect(m_field, &QLineEdit::returnPressed, this, [this] { search(m_field->text()); });

    m_status->setObjectName(u"reader-search-status"_s);
    m_empty->setObjectName(u"reader-search-empty"_s);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_list->setObjectName(u"reader-search-results"_s);
    m_list->setModel(m_model);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setUniformItemSizes(false);
    m_list->setResizeMode(QListView::Adjust); // card heights follow the width the snippets wrap in
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setMouseTracking(true);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAttribute(Qt::WA_TranslucentBackground);
    m_list->setStyleSheet(u"QListView { background: transparent; }"_s);
    // The clicked signal carries only the row, so the event filter records where the press landed
    // and tapResult can tell the replace button from the rest of the card.
    m_list->viewport()->installEventFilter(this);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) { tapResult(index.row(), m_pressAt); });
    m_replaceField = new QLineEdit(this);
    m_replaceField->setObjectName(u"reader-replace-field"_s);
    m_replaceField->setPlaceholderText(u"Ауыстыратын мәтін"_s);
    m_replaceField->setMinimumHeight(36);
    m_replaceField->hide();
    // textChanged, unlike textEdited, also reports text set by code, so the callback hears of
    // every change to the field.
    connect(m_replaceField, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (m_replaceTools.replaceTextChanged)
            m_replaceTools.replaceTextChanged(text);
    });
    m_box->setObjectName(u"reader-search-box"_s);
    // A fixed height keeps the panel the same size whether the message or the result list is
    // showing.
    m_box->setFixedHeight(kListHeight);
    m_box->addWidget(m_empty);
    m_box->addWidget(m_list);

    auto *heading = new QHBoxLayout;
    heading->setContentsMargins(0, 0, 0, 0);
    heading->addWidget(m_title, 1);
    heading->addWidget(m_close);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 16);
    layout->setSpacing(10);
    layout->addLayout(heading);
    layout->addWidget(m_field);
    layout->addWidget(m_replaceField);
    layout->addWidget(m_status);
    layout->addWidget(m_box);
    // A starting width: with no replace tools set yet, 400 gives 340 pixels until fitTo is called
    // with another width.
    fitTo(400);
}

// Leaves 32 pixels of the screen free, with a floor of 220 and a cap of 340, or 380 with the
// replace tools. A 1000 pixel screen gives the cap, 360 gives 328, and 200 gives 220, which is
// wider than the screen.
int ReaderSearchPanel::panelWidth(double screenWidth, bool withReplaceTools)
{
    return int(std::min<double>(withReplaceTools ? 380 : 340, std::max(screenWidth - 32, 220.0)));
}

void ReaderSearchPanel::fitTo(double screenWidth)
{
    setFixedWidth(panelWidth(screenWidth, showsReplaceTools()));
}

void ReaderSearchPanel::setReplaceTools(ReplaceTools tools)
{
    m_replaceTools = std::move(tools);
}

// Asks the callback each time, so the answer can change while the panel is open. refresh follows
// it for the field and the cards; the width follows only in fitTo.
bool ReaderSearchPanel::showsReplaceTools() const
{
    return m_replaceTools.shown && m_replaceTools.shown();
}

// Only notes the position and passes the event on, so the list still handles the press and emits
// clicked.
bool ReaderSearchPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonPress)
        m_pressAt = static_cast<QMouseEvent *>(event)->position().toPoint();
    return QFrame::eventFilter(watched, event);
}

// Rows and results share their index because refresh fills the model in result order. The range
// check covers results that have shrunk since the rows were made.
void ReaderSearchPanel::tapResult(int row, QPoint at)
{
    const QList<BookSearchResult> &results = m_state.search().results();
    if (row < 0 || row >= results.size())
        return;
    // visualRect is in viewport coordinates, the same as the recorded press, so the two can be
    // compared directly. The layout direction tells the delegate which way the card is laid out.
    const QRect rowRect = m_list->visualRect(m_model->index(row));
    if (showsReplaceTools() && m_replaceTools.replace
        && ReaderSearchResultDelegate::replaceRect(rowRect, layoutDirection() == Qt::RightToLeft).contains(at)) {
        // Copied because results refers to the search's own list, which the callback may change.
        // Returning afterwards keeps a tap on the replace button from also opening the result.
        const BookSearchResult hit = results[row];
        m_replaceTools.replace(hit);
        return;
    }
    openResult(row);
}

// Without display settings above the panel, it is drawn light.
bool ReaderSearchPanel::isDark() const
{
    const DisplaySettings *settings = DisplaySettings::find(this);
    return settings && settings->isDarkMode();
}

QString ReaderSearchPanel::shown(const QString &text) const
{
    return ZazeTextTransformer::transform(this, text);
}

void ReaderSearchPanel::search(const QString &text)
{
    // On a worker: the results come with the reader's next rebuild; a keystroke meanwhile drops this one's.
    GlobalErrorHandler::startGuarded(m_state.search().perform(text));
    refresh();
}

void ReaderSearchPanel::openResult(int row)
{
    const QList<BookSearchResult> &results = m_state.search().results();
    if (row < 0 || row >= results.size())
        return;
    const BookSearchResult result = results[row]; // goTo may rebuild what holds the list
    m_state.search().goTo(result);
    refresh();
}

// Can be called after any change, as it reads everything again. The order matters in places: the
// query field is styled before its style is copied to the replace field.
void ReaderSearchPanel::refresh()
{
    const DisplaySettings *settings = DisplaySettings::find(this);
    const bool zaze = settings && settings->useZaze();
    const bool dark = isDark();
    setLayoutDirection(zaze ? Qt::RightToLeft : Qt::LeftToRight);
    // The delegate takes its theme when it is made, so a theme change needs a new one. The view
    // does not own its delegate: the new one is set first and the old one deleted after, so the
    // list never points to a deleted object.
    if (!m_delegate || m_delegateDark != dark) {
        auto *old = m_delegate;
        m_delegate = new ReaderSearchResultDelegate(dark, this);
        m_delegateDark = dark;
        m_list->setItemDelegate(m_delegate);
        delete old;
    }
    const QColor ink = inkOf(dark);
    const QColor muted = mutedOf(dark);
    m_title->setText(shown(ReaderSearchTexts::title));
    m_title->setStyleSheet(u"color: %1;"_s.arg(ink.name()));
    m_close->setIcon(AuthIcons::glyphIcon(MaterialIcons::close, ink, 20));
    m_close->setToolTip(shown(ReaderSearchTexts::close));
    // The accessible name stays as written, while the tooltip goes through the text transformer.
    m_close->setAccessibleName(ReaderSearchTexts::close);
    m_clear->setToolTip(shown(ReaderSearchTexts::clear));
    m_field->setStyleSheet(u"QLineEdit { border: 1px solid %1; border-radius: 12px; padding: 0 6px; background: %2; "
                           "color: %3; }"_s.arg(dark ? u"rgba(255,255,255,40)"_s : u"rgba(15,23,42,30)"_s,
                               dark ? u"rgba(255,255,255,16)"_s : u"rgba(255,255,255,200)"_s, ink.name()));

    const BookSearch &search = m_state.search();
    // setText moves the cursor to the end and drops the selection, so it is skipped when the text
    // already matches. It does not emit textEdited, so writing the query back starts no new
    // search.
    if (m_field->text() != search.query())
        m_field->setText(search.query());
    // A query of nothing but spaces counts as blank: the status then asks for text instead of
    // giving a count.
    const bool typed = !contentText::trimmed(search.query()).isEmpty();
    m_clear->setVisible(typed); // no clear button while the query is blank
    m_status->setText(typed ? shown(ReaderSearchTexts::resultCount.arg(search.results().size()))
                            : shown(ReaderSearchTexts::typeToSearch));
    m_status->setStyleSheet(u"color: %1; font-size: 12px;"_s.arg(muted.name()));

    // Asked once here so that the replace field and all the cards agree within one refresh.
    const bool replaceTools = showsReplaceTools();
    m_replaceField->setVisible(replaceTools);
    m_replaceField->setStyleSheet(m_field->styleSheet());
    QList<ReaderSearchResultsModel::Row> rows;
    rows.reserve(search.results().size());
    // A snippet found in the plain text is book text still in Cyrillic: it goes through the reader's memo.
    const BookSearch::TextTransform toShown = m_state.activeTextTransform();
    for (const BookSearchResult &result : search.results()) {
        const QString label = result.isTitle
            ? ReaderSearchTexts::chapter
            : (result.isSubheading ? ReaderSearchTexts::section
                                   : ReaderSearchTexts::line.arg(result.segmentPosition + 1));
        // Text matched in its displayed form is not transformed a second time. With no active
        // transform the snippet is used as it is.
        QString snippet = toShown && !result.matchedInDisplayText ? toShown(result.snippet) : result.snippet;
        if (toShown)
            snippet = NumberIsolation::isolate(snippet); // right-to-left text keeps its numbers readable
        // Selection is compared by segment, so several results in the selected segment are all
        // marked.
        rows.append({shown(label), snippet, search.selected() == result.segmentPosition, replaceTools});
    }
    // Set even when there are no results, so rows of an earlier search do not stay in the model.
    m_model->setRows(std::move(rows));
    if (search.results().isEmpty()) {
        // An empty list has two meanings: a typed query that found nothing, or no query yet.
        m_empty->setText(shown(typed ? ReaderSearchTexts::nothingFound : ReaderSearchTexts::ready));
        m_empty->setStyleSheet(u"color: %1; font-size: 13px;"_s.arg(muted.name()));
        m_box->setCurrentWidget(m_empty);
    } else {
        m_box->setCurrentWidget(m_list);
    }
    update();
}

void ReaderSearchPanel::paintEvent(QPaintEvent *)
{
    const bool dark = isDark();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset centres the one-pixel outline on whole pixels and keeps it inside the
    // widget, where it would otherwise be cut off at the edges.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
    painter.fillPath(path, dark ? QColor(0x1E, 0x29, 0x3B, 240) : QColor(255, 255, 255, 242));
    painter.setPen(QPen(dark ? QColor(255, 255, 255, 36) : QColor(15, 23, 42, 22), 1));
    painter.drawPath(path);
}
