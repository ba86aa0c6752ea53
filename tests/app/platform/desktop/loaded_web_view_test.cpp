/*
 * Drives the real web view library through one local page and checks that it loads, answers
 * scripts and obeys the navigation filter. Callbacks open a CompletionGate, and runTask waits on
 * that gate, so each asynchronous step finishes before the next one starts. The order matters:
 * scripts need the finished page, and the last check needs the refused navigation to have had its
 * chance to act.
 */
#include "app/platform/desktop/loaded_web_view.h"
#include "app/platform/system/lazy_library.h"
#include "app/platform/system/system_clock.h"
#include "app/utils/async/completion_gate.h"
#include "tests/support/run_task.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace loaded_web_view_test {
namespace {

// Wraps the gate's wait in a task that runTask can drive. The gate is held by reference, so it
// must outlive the task.
QCoro::Task<> waitFor(CompletionGate &gate)
{
    co_await gate.wait();
}

// The browser engine itself: a local page loads, its script answers, and the page may not send the view to a file.
TEST(LoadedWebViewTest, ALocalPageLoadsAndMayNotLeaveForAFile)
{
    if (!QFileInfo::exists(LazyLibrary(QString::fromLatin1(loadedWebView::kLibrary)).path()))
        GTEST_SKIP() << "the web view library is not built (Qt WebEngine missing)";
    // Declared before the view because the view's callbacks write to them by reference; locals are
    // destroyed in reverse order, so the view goes first.
    QStringList asked;
    CompletionGate finished;
    WebView::Options options;
    options.allowNavigation = [&asked](const QUrl &url) {
        asked << url.scheme();
        return url.scheme() != u"file"_s;
    };
    options.onPageFinished = [&finished](const QUrl &, bool) { finished.open(); };
    std::unique_ptr<WebView> view = loadedWebView::factory()(std::move(options));
    ASSERT_TRUE(view->widget());
    view->loadHtml(u"<html><head><title>Бет</title></head><body>Сәлем</body></html>"_s, QUrl(u"https://zelmora.kz/"_s));
    SystemClock clock;
    RunTaskOptions patient;
    patient.quietLimit = std::chrono::seconds(30);
    runTask(clock, waitFor(finished), patient);

    CompletionGate answered;
    QString text;
    view->runJavaScript(u"document.title + ' ' + document.body.innerText"_s, [&](const QString &value, bool ok) {
        // A failed script becomes the text "failed", so the comparison below reports it plainly.
        text = ok ? value : u"failed"_s;
        answered.open();
    });
    runTask(clock, waitFor(answered), patient);
    EXPECT_EQ(text, u"Бет Сәлем"_s);

    CompletionGate tried;
    // The trailing 'sent' gives the script a plain value to answer with. That answer proves only
    // that the script ran, not that the navigation was already decided, hence the extra half
    // second below.
    view->runJavaScript(u"location.href = 'file:///etc/hostname'; 'sent'"_s, [&](const QString &, bool) { tried.open(); });
    runTask(clock, waitFor(tried), patient);
    runTask(clock, clock.delay(std::chrono::milliseconds(500)), patient);
    EXPECT_TRUE(asked.contains(u"file"_s)); // asked, and refused
    CompletionGate stayed;
    QString location;
    view->runJavaScript(u"location.protocol"_s, [&](const QString &value, bool) {
        location = value;
        stayed.open();
    });
    runTask(clock, waitFor(stayed), patient);
    EXPECT_NE(location, u"file:"_s);
}

} // namespace
} // namespace loaded_web_view_test
