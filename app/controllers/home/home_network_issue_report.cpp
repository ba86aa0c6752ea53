/*
 * Sends one report about the home page's network state when the reader presses the card's button.
 * `report()` marks itself as running, copies what it needs from the sources, finds the country,
 * builds the message and its details, and sends them. `changed()` is emitted when the running
 * state starts and when it ends. The country is kept between reports, so one that is already known
 * is not asked for again.
 */
#include "app/controllers/home/home_network_issue_report.h"

#include "app/services/error_reporting/error_reporting_service.h"
#include "app/utils/async/clock.h"

#include <QPointer>

using namespace Qt::StringLiterals;

HomeNetworkIssueReport::HomeNetworkIssueReport(Clock &clock, Sources sources, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_sources(std::move(sources))
{
}

HomeNetworkIssueReport::ButtonMode HomeNetworkIssueReport::buttonMode(
    bool chinaDefaultOffline, bool refreshAttempted, bool lastRefreshOnline)
{
    // A refresh that was never attempted does not count as failed: (false, false, false) gives
    // `OfflineBundle`, while (false, true, false) gives `Report`. The China default gives `Report`
    // whatever the other two say.
    return chinaDefaultOffline || (refreshAttempted && !lastRefreshOnline) ? ButtonMode::Report
                                                                           : ButtonMode::OfflineBundle;
}

QCoro::Task<std::optional<bool>> HomeNetworkIssueReport::report()
{
    if (m_reporting || !m_sources.reportError)
        co_return std::nullopt;
    // Taken before the first wait, so a second press while the country is asked for is already refused.
    m_reporting = true;
    emit changed();
    QPointer self = this;
    // The sender is copied into the coroutine's frame, so it and what it captures stay alive
    // during the send even when this object is destroyed.
    const auto reportError = m_sources.reportError;
    const QString baseUrl = m_sources.baseUrl;
    const Facts facts = m_sources.facts ? m_sources.facts() : Facts {};

    std::optional<QString> country = m_country;
    if (!country && m_sources.detectCountryCode) {
        try {
            QCoro::Task<std::optional<QString>> detecting = m_sources.detectCountryCode();
            country = co_await std::move(detecting);
        } catch (const std::exception &) {
            country.reset(); // sent without a country
        }
        if (!self) {
            co_return std::nullopt;
        }
        // Only a found country is kept; after a failed detection the next report asks again.
        if (country)
            m_country = country;
    }

    const QString message = facts.lastRefreshOnline
        ? u"Home network issue reported manually (china_slow_network_card)"_s
        : u"Home offline/connection issue reported manually (china_slow_network_card)"_s;
    QStringList details;
    // Empty texts are left out. With "Refresh failed" and "timeout" the stack trace becomes these
    // two lines; with neither it is not set.
    for (const std::optional<QString> &text : {facts.displayErrorMessage, facts.lastRefreshError}) {
        if (text && !text->isEmpty())
            details += *text;
    }
    // Flags are sent as the texts "true" and "false" and the counts below as decimal text, so each
    // value in the object is a string.
    const auto flag = [](bool value) { return value ? "true" : "false"; };
    ErrorReportOptions options;
    options.forceSend = true;
    options.screen = u"HomePage"_s;
    if (!details.isEmpty())
        options.stackTrace = details.join(u'\n');
    options.additionalInfo = ordered_json::object();
    ordered_json &info = options.additionalInfo;
    info["source"] = kSource.toStdString();
    info["baseUrl"] = baseUrl.toStdString();
    info["refreshAttempted"] = flag(facts.refreshAttempted);
    info["lastRefreshOnline"] = flag(facts.lastRefreshOnline);
    info["lastRefreshError"] = facts.lastRefreshError.value_or(QString()).toStdString();
    info["displayErrorMessage"] = facts.displayErrorMessage.value_or(QString()).toStdString();
    info["isChinaDefaultOffline"] = flag(facts.isChinaDefaultOffline);
    info["detectedCountryCode"] = country.value_or(QString()).toStdString();
    info["showSlowNetworkHint"] = flag(facts.showSlowNetworkHint);
    info["booksCount"] = std::to_string(facts.booksCount);
    info["categoriesCount"] = std::to_string(facts.categoriesCount);
    info["articlesCount"] = std::to_string(facts.articlesCount);
    info["time"] = m_clock.nowLocal().toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s).toStdString();

    bool accepted = false;
    try {
        QCoro::Task<bool> sending = reportError(message, u"Network"_s, std::move(options));
        accepted = co_await std::move(sending);
    } catch (const std::exception &) {
        // A failed send counts as not accepted, and the running flag is still cleared below so the
        // button works again.
        accepted = false;
    }
    if (!self)
        co_return std::nullopt;
    m_reporting = false;
    emit changed();
    co_return accepted;
}
