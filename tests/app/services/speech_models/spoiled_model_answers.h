#pragma once

#include "tools/stand_in/stand_in_content_fault.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QString>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>

// The model catalogue tests' rounds of spoiled content: every fault, in each of its forms, once and everywhere it
// fits the answer; each round runs under a trace that names it.
inline void forEachSpoiledAnswer(
    const QByteArray &answer, const QString &path, const std::function<void(const QByteArray &)> &round)
{
    for (int kind = 0; kind < StandInContentFaults::kFaultCount; ++kind) {
        const auto fault = StandInContentFault(kind);
        for (int form = 0; form < StandInContentFaults::variantCount(fault); ++form) {
            for (const auto reach : {StandInContentFaults::Reach::one, StandInContentFaults::Reach::every}) {
                const std::optional<QByteArray> spoiled
                    = StandInContentFaults::apply(fault, answer, quint64(form), path, reach);
                if (!spoiled)
                    continue;
                SCOPED_TRACE(StandInContentFaults::name(fault).toStdString() + " form " + std::to_string(form)
                    + (reach == StandInContentFaults::Reach::every ? ", everywhere" : ", once"));
                round(*spoiled);
            }
        }
    }
}

// What a model service says after a spoiled answer, if anything: Kazakh, and nothing of the answer's.
inline void expectKazakhWithoutTheAnswer(const std::optional<QString> &said)
{
    static const QRegularExpression kazakh(QStringLiteral("[\\x{0400}-\\x{04FF}]{2,}"));
    if (!said)
        return;
    EXPECT_TRUE(kazakh.match(*said).hasMatch()) << said->toStdString();
    EXPECT_FALSE(said->contains(StandInContentFaults::kEscapeMarker)) << said->toStdString();
}

// Everything under the root lies in the service's own folder, is named from nothing of the answer and holds no
// more than the largest file offered.
inline void expectOnlyOwnFiles(const QString &root, const QString &ownFolder, qint64 largest)
{
    QDirIterator files(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        EXPECT_FALSE(path.contains(StandInContentFaults::kEscapeMarker)) << path.toStdString();
        EXPECT_TRUE(path.startsWith(ownFolder)) << path.toStdString();
        EXPECT_LE(files.fileInfo().size(), largest) << path.toStdString();
    }
}
