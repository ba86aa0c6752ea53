#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>

class QWidget;

// An embedded browser page for players that exist only as web pages. It reports its navigations, page starts and
// ends and load errors, loads HTML or a request, and runs a script in the page. Made on the UI thread, used there,
// and kept header-only and free of the rest of the program so that the library behind it can be loaded late.
class WebView {
public:
    // What the view may do; scripts run and media play without a gesture, local files are never readable.
    struct Options {
        // Top-level navigations are asked of this; a refused one does not happen.
        std::function<bool(const QUrl &url)> allowNavigation;
        std::function<void(const QUrl &url)> onPageStarted;
        std::function<void(const QUrl &url, bool ok)> onPageFinished;
        // A failed load: code, error type ("http", "network", "internal", ...) and description.
        std::function<void(int code, const QString &type, const QString &description)> onResourceError;
    };

    virtual ~WebView() = default;

    // The page as HTML; relative addresses and the page's origin come from `baseUrl`.
    virtual void loadHtml(const QString &html, const QUrl &baseUrl) = 0;
    virtual void loadRequest(const QUrl &url) = 0;
    // Runs a script in the page's main frame; `done` gets its value as text, or ok false when it failed.
    virtual void runJavaScript(const QString &script, std::function<void(const QString &value, bool ok)> done) = 0;
    // The widget to show; owned by the view until the caller reparents it.
    virtual QWidget *widget() = 0;
};

// Makes a web view, or throws when the browser engine cannot be loaded.
using WebViewFactory = std::function<std::unique_ptr<WebView>(WebView::Options options)>;
