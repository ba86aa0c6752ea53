/*
 * Waits for the reader's dependencies, pushes a new reader screen and waits until it is popped,
 * dropping its result.
 */
#include "app/screens/reader/word_viewer_opener.h"

#include "app/controllers/reader/word_viewer_process.h"
#include "app/screens/reader/word_viewer_screen.h"
#include "app/widgets/kit/navigator.h"

#include <QPointer>

QCoro::Task<> openWordViewer(QWidget *context, Clock &clock, BookModel book)
{
    QPointer<QWidget> guard = context;
    QCoro::Task<WordViewerState::Dependencies> preparing = processWordViewerDependencies(clock);
    WordViewerState::Dependencies dependencies = co_await std::move(preparing);
    // The context may be destroyed during the wait above, so it is held weakly and its navigator
    // is looked up only now.
    Navigator *navigator = guard ? Navigator::of(guard) : nullptr;
    if (!navigator)
        co_return; // closed meanwhile
    auto *screen = new WordViewerScreen(std::move(book), clock, std::move(dependencies));
    QCoro::Task<QVariant> reading = navigator->pushForResult(screen);
    co_await std::move(reading);
}
