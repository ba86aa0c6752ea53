#pragma once

// The reader benchmarks' long book: the 1 MB benchmark text of the shared data folder, one paragraph a line.
#include "app/models/segments/segment_model.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <benchmark/benchmark.h>
#include <string>

namespace benchBook {

inline QString dataDir()
{
    const QString fromEnvironment = qEnvironmentVariable("ZELMORA_SHARED_DATA_DIR");
    return fromEnvironment.isEmpty() ? QStringLiteral(ZELMORA_SHARED_DATA_DIR) : fromEnvironment;
}

inline const QStringList &paragraphs()
{
    static const QStringList lines = [] {
        QFile file(dataDir() + QStringLiteral("/kk-bench.txt"));
        if (!file.open(QIODevice::ReadOnly))
            return QStringList();
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }();
    return lines;
}

inline const QList<Segment> &book()
{
    static const QList<Segment> segments = [] {
        QList<Segment> list;
        list.reserve(paragraphs().size());
        for (const QString &text : paragraphs()) {
            SegmentFields fields;
            fields.type = QStringLiteral("paragraph");
            fields.text = text;
            list.append(Segment(fields));
        }
        return list;
    }();
    return segments;
}

// Skips the benchmark with the missing file's name when the text is not there.
inline bool haveText(benchmark::State &state)
{
    if (!paragraphs().isEmpty())
        return true;
    static const std::string message = "missing " + dataDir().toStdString() + "/kk-bench.txt";
    state.SkipWithError(message.c_str());
    return false;
}

} // namespace benchBook
