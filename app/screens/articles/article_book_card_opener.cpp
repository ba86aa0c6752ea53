/*
 * Turns a tap on a book card into one navigation step: bookTap packs the screen, its links and the
 * openers into a callback, and openBookFromCard looks the book up, then hands it to the reader,
 * the download page or the message.
 */
#include "app/screens/articles/article_book_card_opener.h"

#include "app/services/articles/article_book_links.h"
#include "app/services/articles/article_reader_link_texts.h"

SharedSegmentOptions::BookTap ArticleBookCardOpener::bookTap(QWidget *context, ArticleBookLinks &links, Openers openers)
{
    QPointer<QWidget> guard = context;
    ArticleBookLinks *linksOfScreen = &links;
    return [guard, linksOfScreen, openers](
               BookCardData card) { return openBookFromCard(guard, *linksOfScreen, openers, std::move(card)); };
}

QCoro::Task<> ArticleBookCardOpener::openBookFromCard(
    QPointer<QWidget> context, ArticleBookLinks &links, Openers openers, BookCardData card)
{
    // The links are read only here, before the first wait; the lookup keeps what it needs.
    QCoro::Task<std::optional<BookModel>> resolving = links.resolveBookFromCard(std::move(card));
    std::optional<BookModel> book = co_await std::move(resolving);
    if (!context)
        co_return; // the article was closed meanwhile
    if (!book) {
        if (openers.showMessage)
            openers.showMessage(context, ArticleReaderLinkTexts::bookNotFound);
        co_return;
    }
    // An opener left unset ends the tap quietly. The reference stays valid because openers is a
    // by-value parameter, kept in the coroutine's frame.
    const auto &open = book->isDownloaded ? openers.openReader : openers.openDownload;
    if (!open)
        co_return;
    QCoro::Task<> opening = open(context, std::move(*book));
    co_await std::move(opening);
}
