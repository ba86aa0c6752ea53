/*
 * Writes each request to the shared log and calls the options' callbacks only when a test plays
 * the page's side, so loading html or an address triggers no start or finish by itself. The log
 * also points at the newest view, which is how a test reaches one that the factory gave away.
 */
#include "fake_web_view.h"

using namespace Qt::StringLiterals;

FakeWebView::FakeWebView(Options options, std::shared_ptr<Log> log)
    : m_options(std::move(options))
    , m_log(std::move(log))
{
    ++m_log->made;
    m_log->current = this;
}

FakeWebView::~FakeWebView()
{
    // An older view may go after a newer one was made; it must not clear the newer one's pointer.
    if (m_log->current == this)
        m_log->current = nullptr;
}

void FakeWebView::loadHtml(const QString &html, const QUrl &baseUrl)
{
    m_log->calls << u"loadHtml "_s + baseUrl.toString();
    m_log->lastHtml = html;
}

void FakeWebView::loadRequest(const QUrl &url)
{
    m_log->calls << u"loadRequest "_s + url.toString();
}

void FakeWebView::runJavaScript(const QString &, std::function<void(const QString &, bool)> done)
{
    // The script's text is ignored, and `done` is called before this returns.
    m_log->calls << u"script"_s;
    if (m_log->scriptFails) {
        done({}, false);
        return;
    }
    // The inspection script's own rule, over the page text.
    const QString text = m_log->pageText.toLower();
    const std::pair<const char *, const char *> phrases[] = {{"blocked it on copyright grounds", "copyright_blocked"},
        {"video unavailable", "video_unavailable"}, {"player configuration error", "player_config_error"},
        {"error 153", "error_153"}, {"watch on youtube", "watch_on_youtube"}};
    // The first match in table order wins: a page with both "Video unavailable" and "Watch on
    // YouTube" gives "video_unavailable". Phrases must be in lower case, since the page text has
    // been lowered.
    for (const auto &[phrase, verdict] : phrases) {
        if (text.contains(QString::fromLatin1(phrase))) {
            done(u"\""_s + QString::fromLatin1(verdict) + u"\""_s, true);
            return;
        }
    }
    done(u"\"ok\""_s, true);
}

void FakeWebView::start(const QUrl &url)
{
    if (m_options.onPageStarted)
        m_options.onPageStarted(url);
}

void FakeWebView::finish(const QUrl &url)
{
    if (m_options.onPageFinished)
        m_options.onPageFinished(url, true);
}

void FakeWebView::fail(int code, const QString &type, const QString &description)
{
    if (m_options.onResourceError)
        m_options.onResourceError(code, type, description);
}

bool FakeWebView::navigate(const QUrl &url)
{
    // With no handler set, the navigation is refused.
    return m_options.allowNavigation && m_options.allowNavigation(url);
}

WebViewFactory FakeWebView::factory(std::shared_ptr<Log> log)
{
    return [log](Options options) { return std::make_unique<FakeWebView>(std::move(options), log); };
}
