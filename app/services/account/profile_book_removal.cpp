#include "app/services/account/profile_book_removal.h"

#include "app/services/account/profile_texts.h"
#include "app/services/books/book_local_db.h"
#include "app/services/books/book_service.h"
#include "app/services/progress/reader_journey_service.h"
#include "app/utils/books/book_id.h"
#include "app/utils/errors/user_error.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace {

QCoro::Task<> forgetSaveOnServer(ReaderJourneyService *journey, QString bookId)
{
    QCoro::Task<std::optional<bool>> toggling = journey->toggleContentSave(bookId, u"book"_s, false);
    co_await std::move(toggling); // its outcome is not looked at; the device already forgot the book
}

} // namespace

ProfileBookRemoval::ProfileBookRemoval(BookService &books, BookLocalDb &library, ReaderJourneyService *journey)
    : m_books(books)
    , m_library(library)
    , m_journey(journey)
{
}

QCoro::Task<> ProfileBookRemoval::deleteDownloadedBook(BookModel book)
{
    try {
        // Checked before anything is touched: a refused identifier must not reach a path or a stored key.
        requireValidBookId(book.id);
        QCoro::Task<> deleting = m_books.deleteBook(book.id);
        co_await std::move(deleting);
        QCoro::Task<> flagging = m_books.updateDownloadStatus(book.id, false);
        co_await std::move(flagging);
        BookLocalState state;
        state.localFilePath = QString();
        state.isDownloaded = false;
        state.readingProgress = 0.0;
        QCoro::Task<> updating = m_library.updateBookLocalState(book.id, state);
        co_await std::move(updating);
    } catch (const std::exception &error) {
        qDebug().noquote() << u"Кітапты өшіру қатесі: "_s + QString::fromUtf8(error.what());
        const auto *userError = dynamic_cast<const UserError *>(&error);
        throw UserError(ProfileTexts::bookDeleteFailedPrefix
            + (userError ? userError->message() : QString::fromUtf8(error.what())));
    }
    // Not waited for: the server's copy follows when it can.
    if (m_journey)
        forgetSaveOnServer(m_journey, book.id);
}
