#pragma once

#include "app/platform/desktop/web_view.h"

#include <QStringList>
#include <QWidget>
#include <memory>

// A web view that loads nothing: it records what it was asked ("loadHtml <base>", "loadRequest <url>",
// "script"), and the test plays the page's part: starting, finishing (with the text the inspection script would
// find), failing, or navigating. Every view a factory makes shares one log.
class FakeWebView : public WebView {
public:
    struct Log {
        QStringList calls;
        QString lastHtml;
        // The page text the inspection script reads: its verdict is computed from it as the script would.
        QString pageText;
        // The script fails instead of answering.
        bool scriptFails = false;
        int made = 0;
        // The view made last (null once it is gone).
        FakeWebView *current = nullptr;
    };

    FakeWebView(Options options, std::shared_ptr<Log> log);
    ~FakeWebView() override;

    void loadHtml(const QString &html, const QUrl &baseUrl) override;
    void loadRequest(const QUrl &url) override;
    void runJavaScript(const QString &script, std::function<void(const QString &, bool)> done) override;
    QWidget *widget() override { return m_widget.get(); }

    // The page's side.
    void start(const QUrl &url = {});
    void finish(const QUrl &url = {});
    void fail(int code, const QString &type, const QString &description);
    // Asks the view whether a top-level navigation may happen.
    bool navigate(const QUrl &url);

    static WebViewFactory factory(std::shared_ptr<Log> log);

private:
    Options m_options;
    std::shared_ptr<Log> m_log;
    std::unique_ptr<QWidget> m_widget = std::make_unique<QWidget>();
};
