#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class Clock;
struct ErrorReportOptions;

// The slow-network card's report: what the page knew of its refresh and network when the reader pressed the
// button, sent as one forced network error report. One report runs at a time. Widget-free.
class HomeNetworkIssueReport : public QObject {
    Q_OBJECT
public:
    static inline const QString kSource = QStringLiteral("china_slow_network_card");

    // The page's state the report describes, read when the button is pressed.
    struct Facts {
        bool refreshAttempted = false;
        bool lastRefreshOnline = true;
        std::optional<QString> lastRefreshError;
        std::optional<QString> displayErrorMessage;
        bool isChinaDefaultOffline = false;
        bool showSlowNetworkHint = false;
        qsizetype booksCount = 0;
        qsizetype categoriesCount = 0;
        // General articles only.
        qsizetype articlesCount = 0;
    };

    struct Sources {
        std::function<Facts()> facts;
        // The error-reporting service's send: message, type, options; true when accepted.
        std::function<QCoro::Task<bool>(QString, QString, ErrorReportOptions)> reportError;
        // The country the network service detects; none on failure.
        std::function<QCoro::Task<std::optional<QString>>()> detectCountryCode;
        QString baseUrl;
    };

    // What the card's action button offers.
    enum class ButtonMode { OfflineBundle, Report };

    HomeNetworkIssueReport(Clock &clock, Sources sources, QObject *parent = nullptr);

    static ButtonMode buttonMode(bool chinaDefaultOffline, bool refreshAttempted, bool lastRefreshOnline);

    bool isReporting() const { return m_reporting; }
    const std::optional<QString> &detectedCountryCode() const { return m_country; }
    void setDetectedCountryCode(std::optional<QString> country) { m_country = std::move(country); }

    // Sends the report. None: skipped, one already runs (or the owner is gone); else whether it was accepted.
    QCoro::Task<std::optional<bool>> report();

signals:
    void changed();

private:
    Clock &m_clock;
    Sources m_sources;
    bool m_reporting = false;
    std::optional<QString> m_country;
};
