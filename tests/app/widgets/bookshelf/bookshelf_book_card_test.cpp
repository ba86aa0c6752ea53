/*
 * Checks that a click on the author line of a bookshelf card reports the primary author and does
 * not open the book. Each row builds a card with callbacks that record into local lists, clicks
 * the line through clickOn() and compares the lists. The cover services are fakes, so the card
 * needs no files or network.
 */
#include "app/services/books/book_cover_source.h"
#include "app/services/images/picture_source_loader.h"
#include "app/widgets/bookshelf/bookshelf_book_card.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/qstring_printer.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace bookshelf_book_card_test {
namespace {

// No cover files: the card's cover never reaches the process's cache or network.
class NoShelfCovers : public BookCoverSource {
public:
    QCoro::Task<bool> cacheCoverForBook(BookModel, bool) override { co_return false; }
    QCoro::Task<std::optional<QString>> localCoverPathForBook(QString) override { co_return std::nullopt; }
    QCoro::Task<HttpHeaders> coverRequestHeaders(QUrl) override { co_return HttpHeaders {}; }
};

// Releases the left button over the middle of the child, as the card receives it.
void clickOn(BookshelfBookCard &card, QWidget *child)
{
    // geometry() is in the coordinates of the child's parent, so the point is right for a direct
    // child of the card.
    const QPointF at = QPointF(child->geometry().center());
    QMouseEvent release(QEvent::MouseButtonRelease, at, card.mapToGlobal(at), Qt::LeftButton, Qt::NoButton, {});
    QCoreApplication::sendEvent(&card, &release);
}

TEST(BookshelfBookCard, TheAuthorLineOpensThePrimaryAuthorsProfile)
{
    // Of two names separated by a comma only the first is reported; without an author the click
    // reports nothing.
    const struct {
        const char *name;
        std::optional<QString> author;
        QStringList opened;
    } rows[]
        = {{"twoAuthors", u"Сәкен Сейфуллин, Ілияс Жансүгіров"_s, {u"Сәкен Сейфуллин"_s}}, {"none", std::nullopt, {}}};
    FakeClock clock;
    FakeHttpClient network;
    NoShelfCovers covers;
    PictureSourceLoader loader(network, clock, [](const QString &) { return QString(); });
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QStringList opened;
        QStringList books;
        // The callbacks hold references to the two lists, which are declared before the card and
        // so outlive it.
        BookshelfBookCard card(clock, BookModel {.id = u"b1"_s, .title = u"Кітап"_s, .author = row.author},
            {.open = [&](const BookModel &book) { books += book.id; },
                .download = {},
                .remove = {},
                .openAuthor = [&](const QString &name) { opened += name; }},
            BookshelfCoverServices {&covers, &loader});
        card.resize(420, 200);
        // Showing the card lays out its children, so the label's geometry is settled before the
        // click is aimed.
        card.show();
        auto *line = card.findChild<QLabel *>(u"bookshelf-card-author"_s);
        // The label must exist even for the row without an author.
        ASSERT_TRUE(line);
        clickOn(card, line);
        EXPECT_EQ(opened, row.opened);
        EXPECT_TRUE(books.isEmpty()); // a book not downloaded does not open
    }
}

} // namespace
} // namespace bookshelf_book_card_test
