#pragma once

#include "app/models/books/book_model.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// The screens the home page opens, each pushed on the window's navigator; every call completes when the pushed
// screen has been closed, so the page can run its on-return steps. Widget-free, so the page's controller and its
// tests use it without a window.
class HomeDestinations {
public:
    virtual ~HomeDestinations() = default;

    // The reader, for a book on the device.
    virtual QCoro::Task<> openBookReader(BookModel book) = 0;
    // The download page, which downloads the book and then becomes its reader.
    virtual QCoro::Task<> openBookDownload(BookModel book) = 0;
    // An administrator's support inbox.
    virtual QCoro::Task<> openSupportInbox() = 0;
    // A support thread: the given owner's (for an administrator) or, with none, the user's own.
    virtual QCoro::Task<> openSupportChat(std::optional<QString> ownerId) = 0;
    virtual QCoro::Task<> openArticleEditor() = 0;
};
