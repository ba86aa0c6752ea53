/*
 * Opens the reader screen on a navigator over a temporary book folder and brings it to rest on a
 * fake clock. A test writes the book first, takes or alters the dependencies, then calls push(),
 * which waits for the load, the scroll restore and the layout in that order. The snack bar clock
 * is shared by the whole program, so it is borrowed on construction and given back on destruction.
 */
#include "tests/app/screens/reader/reader_on_navigator.h"

#include "app/screens/reader/word_viewer_screen.h"
#include "app/theme/display_settings.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "tests/support/program_clock.h"
#include "tests/support/run_task.h"

#include <QApplication>
#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Polls in steps of 1 ms of fake time. An empty predicate means only the load is waited for. The
// state is held by reference, so it must outlive the wait.
QCoro::Task<> untilSettled(
    Clock &clock, const WordViewerState &state, std::function<bool(const WordViewerState &)> settled)
{
    while (state.isLoading() || (settled && !settled(state))) {
        QCoro::Task<> pause = clock.delay(1ms);
        co_await std::move(pause);
    }
}

} // namespace

ReaderOnNavigator::ReaderOnNavigator(DisplaySettings &settings, QSize size)
{
    SnackBarHost::setClock(&clock);
    DisplaySettings::provide(&navigator, &settings);
    // A plain page underneath, so the reader is pushed over something and can be popped again.
    navigator.addWidget(new QWidget);
    navigator.resize(size);
    navigator.show();
}

ReaderOnNavigator::~ReaderOnNavigator()
{
    // Done in the body, before the members and with them the clock are destroyed.
    SnackBarHost::setClock(&programClock());
}

void ReaderOnNavigator::writeBook(const QByteArray &document)
{
    QDir().mkpath(support.path() + u"/books/b1/segments"_s);
    // Truncating makes a second call replace the whole document.
    QFile file(support.path() + u"/books/b1/segments/book_segments.json"_s);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(document);
}

WordViewerState::Dependencies ReaderOnNavigator::dependencies()
{
    const QString root = support.path();
    // The download does nothing, so the reader sees only what writeBook() left, unless a test puts
    // its own function here. Editing is null until the caller sets it.
    return WordViewerState::Dependencies {.clock = clock,
        .store = store,
        .services = services,
        .editing = nullptr,
        .content = {.bookDirectory
            = [root](QString id) -> QCoro::Task<std::optional<QString>> { co_return root + u"/books/"_s + id; },
            .downloadBook = [](BookModel) -> QCoro::Task<> { co_return; },
            .updateDownloadStatus = [](QString, bool) -> QCoro::Task<> { co_return; },
            .recordDownloaded = [](QString, QString) -> QCoro::Task<> { co_return; }},
        .loadOwnerId = {},
        .currentOwnerId = [] { return std::optional<QString>(); },
        .typography = {}};
}

void ReaderOnNavigator::waitUntilLoaded(
    const WordViewerState &state, std::function<bool(const WordViewerState &)> settled)
{
    runTask(clock, untilSettled(clock, state, std::move(settled)));
}

WordViewerScreen *ReaderOnNavigator::push(
    WordViewerState::Dependencies dependencies, std::function<bool(const WordViewerState &)> settled)
{
    auto *screen = new WordViewerScreen(BookModel {.id = u"b1"_s, .title = u"Кітап"_s}, clock, std::move(dependencies));
    navigator.push(screen);
    clock.advance(0ms); // the first frame starts the loads
    waitUntilLoaded(screen->state(), std::move(settled));
    clock.advance(3s); // the scroll restore settles
    QApplication::processEvents(); // the book area makes its pages after the layout
    return screen;
}
