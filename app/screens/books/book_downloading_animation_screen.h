#pragma once

#include "app/models/books/book_model.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class BookDownloadBackend;
class BookDownloadController;
class BookDownloadWaitingView;
class Clock;

// The full-screen page between choosing a book and reading it: downloads the content with an animated waiting
// view and, once the content is on disk, closes with the book so the reader takes its place. On failure it stays
// with the reason and offers going back, retrying and, for an ended session, signing in again.
class BookDownloadingAnimationScreen : public QWidget {
    Q_OBJECT

public:
    // Opens the sign-in page over this one and completes when it closes.
    using SignIn = std::function<QCoro::Task<>(QWidget *context)>;

    BookDownloadingAnimationScreen(BookModel book, Clock &clock, std::shared_ptr<BookDownloadBackend> backend,
        SignIn signIn, QWidget *parent = nullptr);
    ~BookDownloadingAnimationScreen() override;

    // Runs the first attempt, as showing the page does in the running program.
    void start();
    BookDownloadController *controller() const { return m_controller; }
    BookDownloadWaitingView *view() const { return m_view; }
    // The book for the reader once the content is on disk, else none.
    const std::optional<BookModel> &readyBook() const { return m_ready; }

signals:
    // The content is on disk; the page closes itself.
    void readerRequested(const BookModel &book);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refreshView();
    QCoro::Task<> openLoginAndRetry();
    void openReader();

    Clock &m_clock;
    BookDownloadController *m_controller;
    BookDownloadWaitingView *m_view;
    SignIn m_signIn;
    bool m_started = false;
    std::optional<BookModel> m_ready;
};
