#pragma once

#include "app/models/books/book_card_data.h"
#include "app/models/books/book_model.h"
#include "app/widgets/segments/shared_segment_options.h"

#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <qcoro/qcorotask.h>

class ArticleBookLinks;

// Opens the book behind a tapped book card of an article: the reader for a downloaded book, the download page
// (which opens the reader once the book is in) otherwise, and a short message when neither the library nor the
// catalogue knows the book.
class ArticleBookCardOpener {
public:
    static constexpr std::chrono::milliseconds kNotFoundDuration {4000};

    struct Openers {
        std::function<QCoro::Task<>(QWidget *context, BookModel book)> openReader;
        std::function<QCoro::Task<>(QWidget *context, BookModel book)> openDownload;
        std::function<void(QWidget *context, QString message)> showMessage;
    };

    // The card tap for the segment renderer of the screen `context`; `links` must live as long as the screen.
    static SharedSegmentOptions::BookTap bookTap(QWidget *context, ArticleBookLinks &links, Openers openers);
    static QCoro::Task<> openBookFromCard(
        QPointer<QWidget> context, ArticleBookLinks &links, Openers openers, BookCardData card);
};
