// The web view over QtWebEngine, built as a library of its own that App loads on first use.

#include "app/platform/desktop/web_view.h"

#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

class GuardedPage : public QWebEnginePage {
public:
    GuardedPage(QWebEngineProfile *profile, std::function<bool(const QUrl &)> allow, QObject *parent)
        : QWebEnginePage(profile, parent)
        , m_allow(std::move(allow))
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override
    {
        // Frames inside the page load what the page puts there; only the page itself is held to the rule.
        if (!isMainFrame)
            return true;
        return m_allow ? m_allow(url) : false;
    }

    QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }

private:
    std::function<bool(const QUrl &)> m_allow;
};

class QtWebEngineView : public WebView {
public:
    explicit QtWebEngineView(Options options)
        : m_options(std::move(options))
        , m_view(new QWebEngineView)
        // An off-the-record profile: nothing the platforms store outlives the view.
        , m_profile(new QWebEngineProfile)
        , m_page(new GuardedPage(m_profile, m_options.allowNavigation, nullptr))
    {
        GuardedPage *page = m_page;
        QWebEngineSettings *settings = page->settings();
        settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
        settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
        settings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
        m_view->setPage(page);
        QObject::connect(page, &QWebEnginePage::loadStarted, page, [this] {
            if (m_options.onPageStarted)
                m_options.onPageStarted(m_page->url());
        });
        QObject::connect(page, &QWebEnginePage::loadFinished, page, [this](bool ok) {
            if (!ok) {
                if (m_options.onResourceError)
                    m_options.onResourceError(-1, QStringLiteral("network"), QStringLiteral("Page load failed"));
                return;
            }
            if (m_options.onPageFinished)
                m_options.onPageFinished(m_page->url(), ok);
        });
    }

    // The view goes first, then its page, then the profile: the engine wants them released in that order.
    ~QtWebEngineView() override
    {
        delete m_view.data();
        delete m_page;
        delete m_profile;
    }

    void loadHtml(const QString &html, const QUrl &baseUrl) override { m_page->setHtml(html, baseUrl); }
    void loadRequest(const QUrl &url) override { m_page->load(url); }
    void runJavaScript(const QString &script, std::function<void(const QString &, bool)> done) override
    {
        m_page->runJavaScript(script, [done = std::move(done)](const QVariant &value) {
            if (done)
                done(value.toString(), value.isValid());
        });
    }
    QWidget *widget() override { return m_view.data(); }

private:
    Options m_options;
    QPointer<QWebEngineView> m_view;
    QWebEngineProfile *m_profile;
    GuardedPage *m_page;
};

} // namespace

extern "C" Q_DECL_EXPORT WebView *zelmoraMakeWebView(WebView::Options *options)
{
    return new QtWebEngineView(std::move(*options));
}
