/*
 * Assembles the bookshelf screen and the author circles placed in it, then links the two: the
 * shelf's controller signals a change, and the handler passes new inputs to the circles only if
 * the category or the book ids differ.
 */
#include "app/shell/pages/bookshelf_pages.h"

#include "app/controllers/bookshelf/bookshelf_controller.h"
#include "app/screens/bookshelf/bookshelf_screen.h"
#include "app/shell/pages/authors_pages.h"
#include "app/shell/pages/process_bookshelf_backend.h"
#include "app/widgets/authors/author_circles_section.h"

namespace bookshelfPages {

BookshelfScreen *makeBookshelf(AppServices &owner, Clock &clock, BookshelfOpening opening)
{
    auto *screen
        = new BookshelfScreen(std::move(opening), clock, std::make_shared<ProcessBookshelfBackend>(owner, clock));
    BookshelfController &shelf = screen->controller();
    auto *authors = new AuthorCirclesSection(authorPages::authorCircles(owner, clock),
        shelf.activeAuthorCategoryScope(), shelf.authorCircleBooks(), QMargins(16, 12, 16, 8));
    screen->setAuthorCirclesSection(authors);
    // The circles follow the shelf's category and books, not every redraw of it.
    QObject::connect(&shelf, &BookshelfController::changed, authors,
        [authors, &shelf, scope = shelf.activeAuthorCategoryScope(), ids = QStringList()]() mutable {
            // The remembered ids start empty, so the first signal with books always refreshes: a
            // section built with books a and b compares [a, b] to [] and is set again. After that,
            // [b, a] also counts as a change, because order matters.
            QList<BookModel> books = shelf.authorCircleBooks();
            QStringList nextIds;
            for (const BookModel &book : books)
                nextIds.append(book.id);
            const std::optional<QString> nextScope = shelf.activeAuthorCategoryScope();
            if (nextScope == scope && nextIds == ids)
                return;
            scope = nextScope;
            ids = std::move(nextIds);
            authors->setInputs(nextScope, std::move(books));
        });
    return screen;
}

} // namespace bookshelfPages
