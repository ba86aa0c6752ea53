#pragma once

#include "app/utils/network/http_headers.h"

#include <QString>
#include <QUrl>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class Clock;
struct LessonPlayerSources;

// The checks that explain a video that would not open: a HEAD preflight of the address and a range probe of its
// first bytes. Each throws the failure the user should read (no access, not found, no range support) and leaves a
// one-line summary for the error report.
class LessonStreamCheck {
public:
    LessonStreamCheck(std::shared_ptr<const LessonPlayerSources> sources, Clock &clock);

    // Before each run: nothing checked yet.
    void reset();
    QCoro::Task<> run(QString url, std::optional<QString> token);
    const QString &summary() const { return m_summary; }

private:
    QCoro::Task<> probeRangeSupport(QUrl uri, HttpHeaders headers);

    std::shared_ptr<const LessonPlayerSources> m_sources;
    Clock &m_clock;
    QString m_summary = QStringLiteral("not-run");
};
