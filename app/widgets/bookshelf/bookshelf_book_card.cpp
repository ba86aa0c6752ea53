/*
 * Builds a shelf card once and then refreshes it in place. The constructor lays out the cover, the
 * labels and a holder for the status row, then calls setBook, which later changes go through too.
 * setBook stores the book and its state, updates the cover and labels from them, and has
 * rebuildStatus replace the status row. Clicks only call the Actions callbacks with the stored
 * book, so the card looks the same until its owner calls setBook again. The last download fraction
 * is kept outside the status row, which lets a new bar continue from the one it replaces.
 */
#include "app/widgets/bookshelf/bookshelf_book_card.h"

#include "app/controllers/bookshelf/bookshelf_texts.h"
#include "app/platform/desktop/reduce_motion.h"
#include "app/theme/material_icons.h"
#include "app/theme/theme_role.h"
#include "app/utils/authors/author_catalog_fallback.h"
#include "app/widgets/books/book_thumbnail.h"
#include "app/widgets/kit/auth_icons.h"
#include "app/widgets/kit/retire_widget.h"
#include "app/widgets/zaze_text/script_texts.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr QRgb kCardGreen = 0xFF2E7D32;
constexpr QRgb kCardRed = 0xFFD32F2F;
constexpr QRgb kCardOrange = 0xFFEF6C00;

// Callers scale a 0..1 fraction by 1000 to set the value, so 0.375 becomes 375 and the bar can
// move in tenths of a percent.
QProgressBar *thinBar(QWidget *parent, QRgb colour)
{
    auto *bar = new QProgressBar(parent);
    bar->setRange(0, 1000);
    bar->setTextVisible(false);
    bar->setFixedHeight(6);
    // name() gives the colour as #RRGGBB without its alpha, so the filled part is drawn opaque.
    // The bar's radius of 3 is half its fixed height, which rounds the ends fully.
    bar->setStyleSheet(u"QProgressBar { border: none; border-radius: 3px; background: rgba(127,127,127,60); }"
                       "QProgressBar::chunk { border-radius: 3px; background: %1; }"_s.arg(QColor(colour).name()));
    return bar;
}

} // namespace

BookshelfBookCard::BookshelfBookCard(
    Clock &clock, BookModel book, Actions actions, BookshelfCoverServices services, QWidget *parent)
    : QWidget(parent)
    , m_book(std::move(book))
    , m_actions(std::move(actions))
{
    // From here on the body must read m_book and m_actions, because the arguments have been moved
    // from.
    setObjectName(u"bookshelf-card-"_s + m_book.id);
    setThemeRole(this, ThemeRole::Card);
    // A QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(14);
    m_thumb = new BookThumbnail(m_book, QSize(100, 140), clock, BookThumbnailOptions {.useBundledCovers = true}, this,
        services.covers, services.loader);
    m_thumb->setObjectName(u"bookshelf-thumb-"_s + m_book.id);
    // The cover takes the card's taps, so both open only a downloaded book.
    m_thumb->setOnTap([this] {
        // m_book is read when the tap comes, so a book that was downloaded after the card was
        // built opens without reconnecting anything.
        if (m_book.isDownloaded && m_actions.open)
            m_actions.open(m_book);
    });
    row->addWidget(m_thumb, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    m_title = ScriptTexts::label(this, m_book.title, 1.05, true);
    m_title->setObjectName(u"bookshelf-card-title"_s);
    m_title->setWordWrap(true);
    column->addWidget(m_title);
    m_author = ScriptTexts::label(this, QString(), 0.9);
    m_author->setObjectName(u"bookshelf-card-author"_s);
    m_author->setStyleSheet(u"color: #8A8A8A;"_s);
    column->addWidget(m_author);
    m_description = ScriptTexts::label(this, QString(), 0.85);
    m_description->setObjectName(u"bookshelf-card-description"_s);
    m_description->setWordWrap(true);
    column->addWidget(m_description);
    m_statusHolder = new QVBoxLayout;
    m_statusHolder->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_statusHolder);
    column->addStretch();
    row->addLayout(column, 1);
    // Both arguments equal what the card already holds, but m_status is still null, so setBook
    // does not return early. This call fills the author and description and makes the first status
    // row.
    setBook(m_book, {});
}

// Takes both values by copy, so passing the card's own m_book is fine. The row is rebuilt on any
// difference in book or state, even if only the status text changed.
void BookshelfBookCard::setBook(BookModel book, BookshelfCardState state)
{
    if (m_status && book == m_book && state == m_state)
        return; // nothing changed: the status row and its glide stay
    m_book = std::move(book);
    m_state = std::move(state);
    m_thumb->setBook(m_book);
    m_thumb->setDownloading(m_state.downloading, m_state.fraction);
    ScriptTexts::setText(m_title, m_book.title);
    const QString author = m_book.author.value_or(QString()).trimmed();
    // Has to come after m_book is replaced, since primaryAuthor reads the stored book. The arrow
    // and the hand cursor both follow this answer.
    const bool linked = primaryAuthor().has_value();
    ScriptTexts::setText(m_author,
        BookshelfTexts::authorPrefix + (author.isEmpty() ? BookshelfTexts::unknownAuthor : author)
            + (linked ? u" ↗"_s : QString()));
    m_author->setCursor(linked ? Qt::PointingHandCursor : Qt::ArrowCursor);
    const QString description = m_book.description.value_or(QString()).trimmed();
    // Two lines at most: the label is cut by its height, with an ellipsis on the text.
    const QFontMetrics metrics(m_description->font());
    // elidedText measures one unbroken line, so two lines of 420 pixels are given as 840. In a
    // narrower label the text may still wrap to more lines, which the height limit below cuts off.
    ScriptTexts::setText(m_description, metrics.elidedText(description, Qt::ElideRight, 2 * 420));
    // Two lines plus 2 pixels of slack: a line spacing of 16 gives a limit of 34.
    m_description->setMaximumHeight(2 * metrics.lineSpacing() + 2);
    m_description->setVisible(!description.isEmpty());
    setCursor(m_book.isDownloaded ? Qt::PointingHandCursor : Qt::ArrowCursor);
    rebuildStatus();
}

// Gives a name only when openAuthor is set, so a caller that gets one can call openAuthor without
// testing it. setBook and mouseReleaseEvent both ask here, which keeps the link's look and its
// behaviour in step.
std::optional<QString> BookshelfBookCard::primaryAuthor() const
{
    if (!m_actions.openAuthor)
        return std::nullopt;
    const std::optional<QString> primary = AuthorCatalogFallback::extractPrimaryAuthor(m_book.author);
    // A name of blanks alone counts as none, so the line is not shown as a link.
    if (!primary || primary->trimmed().isEmpty())
        return std::nullopt;
    return primary->trimmed();
}

void BookshelfBookCard::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    // The author line passes its clicks on to the card.
    const QPoint at = event->position().toPoint();
    // The label is a direct child of the card, so its geometry and the event position share the
    // same coordinates. The author is tried first and returns, which keeps one click from opening
    // both the profile and the book. Without a primary author the click falls through and counts
    // as a tap on the card.
    if (event->button() == Qt::LeftButton && m_author->geometry().contains(at)) {
        if (const std::optional<QString> author = primaryAuthor()) {
            m_actions.openAuthor(*author);
            return;
        }
    }
    // Qt sends the release to where the press began, even after the pointer has left, so the rect
    // test lets the user cancel a tap by dragging off the card.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_book.isDownloaded
        && m_actions.open)
        m_actions.open(m_book);
}

// The order of the branches is their precedence: a downloaded book shows its reading progress even
// if the state also says downloading or noContent, and a running download hides the no-content
// badge. The download button is what remains when none of these holds.
void BookshelfBookCard::rebuildStatus()
{
    // The glide drives the bar of the row about to be replaced, so it is stopped first. It was
    // started with DeleteWhenStopped and frees itself; m_glide is a QPointer and reads as null
    // once that has happened.
    if (m_glide)
        m_glide->stop();
    retireWidget(m_status);
    auto *status = new QWidget(this);
    status->setObjectName(u"bookshelf-card-status"_s);
    auto *row = new QHBoxLayout(status);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    if (m_book.isDownloaded) {
        // readingProgressRow returns a widget without a parent. Adding it to this layout makes it
        // a child of the status widget, which then owns it; the download row below works the same
        // way.
        row->addWidget(readingProgressRow(), 1);
        auto *remove = new QToolButton(status);
        remove->setObjectName(u"bookshelf-card-delete"_s);
        remove->setAutoRaise(true);
        remove->setToolTip(ZazeTextTransformer::transform(this, BookshelfTexts::deleteTooltip));
        remove->setIcon(AuthIcons::glyphIcon(MaterialIcons::deleteIcon, QColor(kCardRed), 22));
        connect(remove, &QToolButton::clicked, this, [this] {
            if (m_actions.remove)
                m_actions.remove(m_book);
        });
        row->addWidget(remove);
        auto *badge = new QLabel(status);
        badge->setObjectName(u"bookshelf-card-downloaded"_s);
        badge->setPixmap(AuthIcons::glyphIcon(MaterialIcons::checkCircle, QColor(kCardGreen), 22).pixmap(22, 22));
        row->addWidget(badge);
    } else if (m_state.downloading) {
        row->addWidget(downloadProgressRow(), 1);
    } else if (m_state.noContent) {
        auto *badge = ScriptTexts::label(status, BookshelfTexts::noContentBadge, 0.85, true);
        badge->setObjectName(u"bookshelf-card-no-content"_s);
        badge->setStyleSheet(u"color: white; background: #EF6C00; border-radius: 8px; padding: 3px 10px;"_s);
        row->addWidget(badge);
        row->addStretch();
    } else {
        auto *download = new QToolButton(status);
        download->setObjectName(u"bookshelf-card-download"_s);
        download->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        download->setAutoRaise(true);
        setThemeRole(download, ThemeRole::TextButton);
        download->setIcon(AuthIcons::glyphIcon(MaterialIcons::fileDownload, QColor(kCardGreen), 20));
        ScriptTexts::setText(download, BookshelfTexts::downloadButton);
        connect(download, &QToolButton::clicked, this, [this] {
            if (m_actions.download)
                m_actions.download(m_book);
        });
        row->addWidget(download);
        row->addStretch();
    }
    // setBook takes a non-null m_status as the sign that a row exists, so this has to be set on
    // each rebuild.
    m_status = status;
    m_statusHolder->addWidget(status);
}

// The bar and the chip show the same clamped progress at different steps: 0.426 sets the bar to
// 426 and the chip to 43%.
QWidget *BookshelfBookCard::readingProgressRow()
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *line = new QHBoxLayout;
    const double progress = std::clamp(m_book.readingProgress, 0.0, 1.0);
    auto *bar = thinBar(box, kCardGreen);
    bar->setObjectName(u"bookshelf-card-reading-bar"_s);
    bar->setValue(int(std::lround(progress * 1000)));
    line->addWidget(bar, 1);
    const int percent = int(std::lround(std::clamp(m_book.readingProgress * 100, 0.0, 100.0)));
    auto *chip = ScriptTexts::label(box, QString::number(percent) + u"%"_s, 0.8, true);
    chip->setObjectName(u"bookshelf-card-percent"_s);
    chip->setStyleSheet(u"color: #2E7D32; background: rgba(46,125,50,40); border-radius: 8px; padding: 2px 8px;"_s);
    line->addWidget(chip);
    column->addLayout(line);
    QString pages = BookshelfTexts::pagesReading;
    if (m_state.pageCount) {
        // At least 1, so a stored count of 0 reads as one page and the line never ends in "/ 0".
        const int count = std::max(1, *m_state.pageCount);
        // The page number is cut, not rounded, so a page counts once it is fully reached: 0.426 of
        // 250 pages is 106.5 and shows 106.
        pages = BookshelfTexts::pagesReadPrefix + QString::number(int(m_book.readingProgress * count)) + u" / "_s
            + QString::number(count) + BookshelfTexts::pagesSuffix;
    }
    auto *pagesLabel = ScriptTexts::label(box, pages, 0.8);
    pagesLabel->setObjectName(u"bookshelf-card-pages"_s);
    pagesLabel->setStyleSheet(u"color: #8A8A8A;"_s);
    column->addWidget(pagesLabel);
    return box;
}

QWidget *BookshelfBookCard::downloadProgressRow()
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *bar = thinBar(box, 0xFF1E88E5);
    bar->setObjectName(u"bookshelf-card-download-bar"_s);
    const double target = std::clamp(m_state.fraction, 0.0, 1.0);
    bar->setValue(int(std::lround(m_shownFraction * 1000)));
    // An unchanged fraction, as when only the status text differs, needs no glide; reduced motion
    // skips it too. Either way the bar is set straight to its target.
    if (ReduceMotion::isEnabled() || std::abs(target - m_shownFraction) < 1e-9) {
        bar->setValue(int(std::lround(target * 1000)));
    } else {
        // The bar glides to each new value over 300 ms.
        auto *glide = new QVariantAnimation(bar);
        glide->setStartValue(m_shownFraction);
        glide->setEndValue(target);
        glide->setDuration(300);
        glide->setEasingCurve(QEasingCurve::InOutCubic);
        // The bar is both the animation's parent and the context of this connection, so neither
        // can reach a bar that has been deleted.
        connect(glide, &QVariantAnimation::valueChanged, bar,
            [bar](const QVariant &value) { bar->setValue(int(std::lround(value.toDouble() * 1000))); });
        glide->start(QAbstractAnimation::DeleteWhenStopped);
        m_glide = glide;
    }
    // Stores the target, not the value drawn at the moment. If the next fraction arrives in
    // mid-glide, its bar starts from this target.
    m_shownFraction = target;
    column->addWidget(bar);
    auto *status = ScriptTexts::label(box, QString(), 0.8);
    status->setObjectName(u"bookshelf-card-download-status"_s);
    // The label is made empty first so that its own font can measure the text before it is cut to
    // 360 pixels.
    const QFontMetrics metrics(status->font());
    ScriptTexts::setText(status, metrics.elidedText(m_state.statusText, Qt::ElideRight, 360));
    column->addWidget(status);
    return box;
}
