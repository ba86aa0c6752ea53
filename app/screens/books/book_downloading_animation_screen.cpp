/*
 * Runs one book's download behind a waiting view and hands the book on when the controller asks
 * for the reader. The first show starts the download; after that each change signal rebuilds the
 * view's inputs from the controller's state, and the retry and sign-in callbacks in those inputs
 * lead back to another attempt. The callbacks and the sign-in coroutine hold guarded pointers,
 * since they can run after the page is gone.
 */
#include "app/screens/books/book_downloading_animation_screen.h"

#include "app/controllers/books/book_download_controller.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/widgets/books/book_download_waiting_view.h"
#include "app/widgets/kit/navigator.h"
#include "app/widgets/zaze_text/script_texts.h"

#include <QPointer>
#include <QVBoxLayout>

BookDownloadingAnimationScreen::BookDownloadingAnimationScreen(
    BookModel book, Clock &clock, std::shared_ptr<BookDownloadBackend> backend, SignIn signIn, QWidget *parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_controller(new BookDownloadController(std::move(book), clock, std::move(backend), this))
    , m_view(new BookDownloadWaitingView(clock, this))
    , m_signIn(std::move(signIn))
{
    setObjectName(QStringLiteral("bookDownloadingAnimationScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    connect(m_controller, &BookDownloadController::changed, this, [this] { refreshView(); });
    connect(m_controller, &BookDownloadController::readerRequested, this, [this] { openReader(); });
    // Fills the view from the controller's starting state, before any change signal has come.
    refreshView();
}

BookDownloadingAnimationScreen::~BookDownloadingAnimationScreen() = default;

void BookDownloadingAnimationScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Shown under the window's settings now: the texts take the reader's script.
    ScriptTexts::refresh(this);
    m_view->fitCard();
    start();
}

// Later shows find the flag set and start nothing; further attempts go straight to the controller
// from onRetry or after a sign-in.
void BookDownloadingAnimationScreen::start()
{
    if (m_started)
        return;
    // Set before the download starts, so a show event arriving meanwhile cannot start a second
    // one.
    m_started = true;
    GlobalErrorHandler::startGuarded(m_controller->startDownload());
}

void BookDownloadingAnimationScreen::refreshView()
{
    const BookDownloadController::State &state = m_controller->state();
    QPointer self = this;
    BookDownloadWaitingInputs inputs {
        .title = m_controller->book().title,
        .status = state.statusText,
        .progress = state.progress,
        .speedText = m_controller->speedText(),
        .bytesText = m_controller->bytesText(),
        .errorText = state.errorText,
        .isIndeterminate = m_controller->isIndeterminate(),
        .onClose =
            [self] {
                if (self)
                    Navigator::closePage(self);
            },
        .onRetry =
            [self] {
                if (self)
                    GlobalErrorHandler::startGuarded(self->m_controller->startDownload());
            },
    };
    // For other failures onLogin keeps its default, so the view gets a sign-in callback just for
    // an ended session.
    if (state.isSessionError)
        inputs.onLogin = [self] {
            if (self)
                GlobalErrorHandler::startGuarded(self->openLoginAndRetry());
        };
    m_view->setInputs(std::move(inputs));
    ScriptTexts::refresh(m_view);
    m_view->fitCard();
}

QCoro::Task<> BookDownloadingAnimationScreen::openLoginAndRetry()
{
    QPointer self = this;
    QCoro::Task<> signingIn = m_signIn(this);
    co_await std::move(signingIn);
    // The controller is a child of the page, so once the page is gone there is nothing left to
    // retry with.
    if (!self)
        co_return;
    // However the sign-in page closed, the download is tried again.
    QCoro::Task<> retrying = m_controller->startDownload();
    co_await std::move(retrying);
}

void BookDownloadingAnimationScreen::openReader()
{
    // Stored before the signal, so a slot that reads readyBook() already finds the book.
    m_ready = m_controller->book();
    emit readerRequested(*m_ready);
    Navigator::closePage(this, true);
}
