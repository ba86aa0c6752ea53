/*
 * Shows one of three collections as a scrolling list of cards: liked articles, saved books and
 * articles, or books being read. Each constructor stores its data and calls rebuild(), which draws
 * the whole body from the stored lists. Presses go out through the action callbacks, each tested
 * before use. A removal changes nothing by itself: the action reports back whether it succeeded,
 * and on success the entry leaves the stored list and rebuild() draws the sheet again, counts
 * included.
 */
#include "app/widgets/profile/profile_collection_sheet.h"

#include "app/services/account/profile_collections.h"
#include "app/services/account/profile_texts.h"
#include "app/theme/material_icons.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/profile/profile_book_cover.h"
#include "app/widgets/zaze_text/script_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A null colour sets no style sheet, so the label keeps the colour it would have anyway.
QLabel *sheetLabel(const QString &text, bool bold = false, const char *color = nullptr)
{
    auto *label = new QLabel;
    label->setWordWrap(true);
    QFont font = label->font();
    font.setBold(bold);
    label->setFont(font);
    if (color)
        label->setStyleSheet(u"color: %1;"_s.arg(QString::fromLatin1(color)));
    ScriptTexts::setText(label, text);
    return label;
}

// Entries carry microseconds and Qt takes milliseconds, hence the division by 1000.
QString dateTimeOf(qint64 utcMicros)
{
    return ProfileCollections::formatDateTime(QDateTime::fromMSecsSinceEpoch(utcMicros / 1000, Qt::UTC));
}

// A card that runs its action when pressed anywhere but on its buttons.
class PressableCard : public QWidget {
public:
    // The background rule takes hold through the object name, since a class without Q_OBJECT is a
    // plain QWidget to style sheets. Changing the name means changing the rule.
    explicit PressableCard(std::function<void()> onPressed)
        : m_onPressed(std::move(onPressed))
    {
        setAttribute(Qt::WA_StyledBackground);
        setCursor(Qt::PointingHandCursor);
        setStyleSheet(u"PressableCard, QWidget#sheet-card { background: #F6F8FB; border-radius: 14px; }"_s);
        setObjectName(u"sheet-card"_s);
    }

protected:
    // Acts on release, and only if the pointer is still inside, so dragging off the card cancels
    // the press. The tool buttons accept their own mouse events, which therefore don't reach the
    // card.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (rect().contains(event->position().toPoint()) && m_onPressed)
            m_onPressed();
    }

private:
    std::function<void()> m_onPressed;
};

// The icon is a child widget in the button's own layout, and the fixed 40 by 40 size gives it
// room, since the button has no text or icon to size itself by.
QToolButton *removeButton(char16_t icon, const QString &tooltip, QColor color)
{
    auto *button = new QToolButton;
    button->setAutoRaise(true);
    button->setToolTip(tooltip);
    auto *layout = new QHBoxLayout(button);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new MaterialIcon(icon, 22, color), 0, Qt::AlignCenter);
    button->setFixedSize(40, 40);
    return button;
}

} // namespace

// The saved model starts empty here, because the liked sheet works on its own list throughout.
ProfileCollectionSheet::ProfileCollectionSheet(QList<LikedArticleEntry> liked, Actions actions, QWidget *parent)
    : QWidget(parent)
    , m_liked(true)
    , m_likedEntries(std::move(liked))
    , m_saved({}, {})
    , m_actions(std::move(actions))
{
    setObjectName(u"profile-liked-sheet"_s);
    m_list = new QVBoxLayout(this);
    m_list->setContentsMargins(0, 8, 0, 0);
    rebuild();
}

ProfileCollectionSheet::ProfileCollectionSheet(ProfileSavedSheetModel saved, Actions actions, QWidget *parent)
    : QWidget(parent)
    , m_liked(false)
    , m_saved(std::move(saved))
    , m_actions(std::move(actions))
{
    setObjectName(u"profile-saved-sheet"_s);
    m_list = new QVBoxLayout(this);
    m_list->setContentsMargins(0, 8, 0, 0);
    rebuild();
}

// The books being read are kept in the saved model with an empty article list, so count(),
// bookCard() and the removal of a book work as on the saved sheet.
ProfileCollectionSheet::ProfileCollectionSheet(QList<BookModel> readingBooks, Actions actions, QWidget *parent)
    : QWidget(parent)
    , m_liked(false)
    , m_reading(true)
    , m_saved(std::move(readingBooks), {})
    , m_actions(std::move(actions))
{
    setObjectName(u"profile-reading-sheet"_s);
    m_list = new QVBoxLayout(this);
    m_list->setContentsMargins(0, 8, 0, 0);
    rebuild();
}

// The number in the title, and for the two book sheets also the test for the empty text.
qsizetype ProfileCollectionSheet::count() const
{
    return m_liked ? m_likedEntries.size() : m_saved.count();
}

// Replaces the whole body rather than a single card, so the title, the section counts and the
// empty text can't drift from the lists. Change the stored lists first, then call this.
void ProfileCollectionSheet::rebuild()
{
    // The first call finds no body. Later calls can come from within the click of a button inside
    // the old body, so its deletion has to wait for the event loop; deleting it at once would
    // destroy the button while its signal is still being handled.
    if (m_body)
        m_body->deleteLater();
    m_body = new QWidget(this);
    auto *layout = new QVBoxLayout(m_body);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *header = new QHBoxLayout;
    header->addWidget(m_liked ? new MaterialIcon(MaterialIcons::favorite, 24, QColor(0xFFDC2626))
            : m_reading       ? new MaterialIcon(MaterialIcons::menuBook, 24, QColor(0xFF2F654B))
                              : new MaterialIcon(MaterialIcons::bookmark, 24, QColor(0xFF2F654B)));
    const QString titleText = m_liked ? ProfileTexts::likedSheetTitle
        : m_reading                   ? ProfileTexts::readingSheetTitle
                                      : ProfileTexts::savedSheetTitle;
    // Only the number and the closing bracket are added, so the title constants must bring the
    // opening one. The section labels further down add both brackets themselves.
    auto *title = sheetLabel(titleText + QString::number(count()) + u')', true, "#1F2937");
    title->setObjectName(u"profile-sheet-title"_s);
    header->addWidget(title, 1);
    layout->addLayout(header);

    auto *scroll = new QScrollArea(m_body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *cards = new QWidget;
    cards->setObjectName(u"profile-sheet-cards"_s);
    cards->setStyleSheet(u"#profile-sheet-cards { background: white; }"_s);
    auto *column = new QVBoxLayout(cards);
    column->setSpacing(8);
    if (m_liked) {
        for (const LikedArticleEntry &entry : m_likedEntries) {
            // The handler copies the entry, as the list it comes from changes when something is
            // removed.
            column->addWidget(articleCard(entry.articleId, entry.articleTitle,
                ProfileTexts::likedAt + dateTimeOf(entry.likedAtUtcMicros), entry.readPercent, true, [this, entry] {
                    // The answer may arrive after the sheet has been closed, so the callback holds
                    // a guarded pointer and a copy of the id rather than relying on the sheet or
                    // the entry.
                    if (m_actions.removeLiked)
                        m_actions.removeLiked(entry, [self = QPointer(this), id = entry.articleId](bool removed) {
                            // The pointer is tested before anything else is touched. A refused or
                            // failed removal leaves the list and the cards as they are.
                            if (!self || !removed)
                                return;
                            // Removes by id, so if the same article stood in the list twice, both
                            // entries go.
                            self->m_likedEntries.removeIf(
                                [&](const LikedArticleEntry &e) { return e.articleId == id; });
                            self->rebuild();
                        });
                }));
        }
    } else if (count() == 0) {
        // Reached on the saved and the reading sheet, also after the last entry has been removed
        // from an open sheet.
        auto *empty = sheetLabel(
            m_reading ? ProfileTexts::readingNothingLeft : ProfileTexts::savedNothingLeft, false, "#6B7280");
        empty->setObjectName(u"profile-sheet-empty"_s);
        empty->setAlignment(Qt::AlignCenter);
        column->addWidget(empty);
    } else if (m_reading) {
        for (const BookModel &book : m_saved.books())
            column->addWidget(bookCard(book));
    } else {
        // The model decides which sections there are and in what order; the loop draws a heading
        // and the cards for each.
        for (const ProfileSavedSheetModel::Section section : m_saved.sections()) {
            const bool books = section == ProfileSavedSheetModel::Section::Books;
            auto *sectionHeader = new QHBoxLayout;
            sectionHeader->addWidget(books ? new MaterialIcon(MaterialIcons::menuBook, 20, QColor(0xFF2F654B))
                                           : new MaterialIcon(MaterialIcons::notes, 20, QColor(0xFF2563EB)));
            auto *label = sheetLabel((books ? ProfileTexts::downloadedBooksSection : ProfileTexts::savedArticlesSection)
                    + u" ("_s + QString::number(books ? m_saved.books().size() : m_saved.articles().size()) + u')',
                true, "#1F2937");
            label->setObjectName(books ? u"profile-sheet-books"_s : u"profile-sheet-articles"_s);
            sectionHeader->addWidget(label, 1);
            column->addLayout(sectionHeader);
            if (books) {
                for (const BookModel &book : m_saved.books())
                    column->addWidget(bookCard(book));
                // The extra gap sets the books apart from the articles and is left out when there
                // are none.
                if (!m_saved.articles().isEmpty())
                    column->addSpacing(6);
                continue;
            }
            for (const SavedArticleEntry &entry : m_saved.articles()) {
                column->addWidget(articleCard(entry.articleId, entry.articleTitle,
                    ProfileTexts::savedAt + dateTimeOf(entry.savedAtUtcMicros), entry.readPercent, false,
                    [this, entry] {
                        // The same path as for liked articles: ask the action, wait for its
                        // answer, then drop the article from the model and redraw.
                        if (m_actions.removeSaved)
                            m_actions.removeSaved(entry, [self = QPointer(this), id = entry.articleId](bool removed) {
                                if (!self || !removed)
                                    return;
                                self->m_saved.removeArticle(id);
                                self->rebuild();
                            });
                    }));
            }
        }
    }
    // Takes up the height left over, so that a few cards stay at the top instead of being spread
    // out.
    column->addStretch();
    scroll->setWidget(cards);
    layout->addWidget(scroll, 1);
    m_list->addWidget(m_body);
    ScriptTexts::refresh(m_body);
}

// Serves liked and saved articles alike; the flag picks the icons, the colour and the tooltip. The
// remove function must not be empty, because the click handler calls it without a test.
QWidget *ProfileCollectionSheet::articleCard(const QString &id, const QString &title, const QString &when,
    std::optional<qint64> percent, bool liked, std::function<void()> remove)
{
    auto *card = new PressableCard([this, id] {
        if (m_actions.openArticle)
            m_actions.openArticle(id);
    });
    auto *layout = new QHBoxLayout(card);
    layout->addWidget(liked ? new MaterialIcon(MaterialIcons::favorite, 22, QColor(0xFFDC2626))
                            : new MaterialIcon(MaterialIcons::bookmark, 22, QColor(0xFF2F654B)),
        0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    auto *titleLabel = sheetLabel(title, true, "#1F2937");
    // Room for two lines and 4 pixels more: a line spacing of 17 gives 38. What doesn't fit is cut
    // off.
    titleLabel->setMaximumHeight(titleLabel->fontMetrics().lineSpacing() * 2 + 4);
    texts->addWidget(titleLabel);
    texts->addWidget(sheetLabel(when, false, "#6B7280"));
    // An article without a stored percentage gets no progress line, while 0 prints "0%".
    if (percent)
        texts->addWidget(sheetLabel(ProfileTexts::readProgress + QString::number(*percent) + u'%', false, "#15803D"));
    layout->addLayout(texts, 1);
    auto *button = removeButton(liked ? MaterialIcons::favorite : MaterialIcons::bookmark,
        liked ? ProfileTexts::unlike : ProfileTexts::unsave, QColor(0xFF9CA3AF));
    button->setObjectName(u"profile-sheet-remove"_s);
    // Tied to the card, so the handler and the entry copied inside it are released when a rebuild
    // deletes the card.
    connect(button, &QToolButton::clicked, card, [remove] { remove(); });
    layout->addWidget(button, 0, Qt::AlignTop);
    return card;
}

// Builds the card for both the saved and the reading sheet: the cover, the title and author, a
// progress bar with its text, and the delete button.
QWidget *ProfileCollectionSheet::bookCard(const BookModel &book)
{
    // The book is copied into the handler, so the press doesn't depend on the model's list staying
    // unchanged.
    auto *card = new PressableCard([this, book] {
        if (m_actions.openBook)
            m_actions.openBook(book);
    });
    auto *layout = new QHBoxLayout(card);
    // The running program passes the book thumbnail; without it the plain painted cover stands in.
    QWidget *cover = m_actions.makeCover ? m_actions.makeCover(book) : nullptr;
    // Covers both cases: no cover maker was given, or it returned null for this book.
    if (!cover)
        cover = profileBookCover(book, QSize(68, 96));
    // Taps on the cover open the book like the rest of the card.
    cover->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(cover);
    auto *texts = new QVBoxLayout;
    texts->addWidget(sheetLabel(book.title, true, "#1F2937"));
    // A missing author and one of spaces both lead to the text for no author.
    const QString author = book.author.value_or(QString()).trimmed();
    texts->addWidget(sheetLabel(author.isEmpty() ? ProfileTexts::noAuthor : author, false, "#6B7280"));
    auto *bar = new QProgressBar;
    bar->setRange(0, 1000);
    // Counts in thousandths, so 0.5 becomes 500. The fraction must lie between 0 and 1, because
    // QProgressBar ignores a value outside its range.
    bar->setValue(int(ProfileCollections::resolveNormalizedBookProgress(book) * 1000));
    bar->setTextVisible(false);
    bar->setFixedHeight(7);
    bar->setStyleSheet(u"QProgressBar { background: #D7DEE8; border: none; border-radius: 3px; }"
                       u"QProgressBar::chunk { background: #22C55E; border-radius: 3px; }"_s);
    texts->addWidget(bar);
    auto *under = new QHBoxLayout;
    under->addWidget(sheetLabel(ProfileCollections::buildBookProgressLabel(book), false, "#6B7280"), 1);
    under->addWidget(
        sheetLabel(QString::number(ProfileCollections::resolveBookProgressPercent(book)) + u'%', true, "#15803D"));
    texts->addLayout(under);
    layout->addLayout(texts, 1);
    auto *button = removeButton(MaterialIcons::deleteForever, ProfileTexts::deleteBookTooltip, QColor(0xFFDC2626));
    button->setObjectName(u"profile-sheet-delete-book"_s);
    connect(button, &QToolButton::clicked, card, [this, book] {
        // The action gets the whole book, while the callback keeps only its id, which is all the
        // model needs to remove it.
        if (m_actions.removeBook)
            m_actions.removeBook(book, [self = QPointer(this), id = book.id](bool removed) {
                if (!self || !removed)
                    return;
                // The model has to lose the book before the redraw, since rebuild() reads the
                // cards and the counts from it.
                self->m_saved.removeBook(id);
                self->rebuild();
            });
    });
    layout->addWidget(button, 0, Qt::AlignTop);
    return card;
}
