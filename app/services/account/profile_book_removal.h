#pragma once

#include "app/models/books/book_model.h"

#include <QString>
#include <qcoro/qcorotask.h>

class BookLocalDb;
class BookService;
class ReaderJourneyService;

// Deletes a downloaded book from the device for the profile's collections: its folder, its downloaded flag and its
// library row's local state; the server forgets the save in the background. An identifier the book rules refuse
// deletes nothing: UserError with "Кітапты өшіру мүмкін болмады: " and the rule's text.
class ProfileBookRemoval {
public:
    // journey: null sends nothing to the server.
    ProfileBookRemoval(BookService &books, BookLocalDb &library, ReaderJourneyService *journey);

    QCoro::Task<> deleteDownloadedBook(BookModel book);

private:
    BookService &m_books;
    BookLocalDb &m_library;
    ReaderJourneyService *m_journey;
};
