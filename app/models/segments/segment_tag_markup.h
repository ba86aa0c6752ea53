#pragma once

#include "app/models/segments/segment_model.h"

#include <QList>
#include <QString>

// The line-based tag markup in which authors write content by hand:
//
//   [!TIP] Drink water            a block with a tag; "[/TIP]" lines end nothing and are skipped
//   [TITLE] Chapter one           a heading
//   [LIST_STEPS] Open the app     steps: this and the following lines up to the next tag line
//   Plain lines                   paragraphs, separated by blank lines
//
// Inside a tagged block, tokens such as "[!NOTE]" switch the tag and "[/NOTE]" switches back to the line's.
class SegmentTagMarkup {
public:
    // True when any line (split at "\n") is a tag line.
    static bool looksLikeTagMarkup(const QString &text);
    // The segments of the markup, indexed 0, 1, 2 ... in order; empty when it holds none.
    static QList<Segment> parse(const QString &text);
};
