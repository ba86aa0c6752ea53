#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <optional>

// One spoken unit of a recorded narration, in its standard form whatever shape the timeline file had.
struct NarrationTimelineEntry {
    int index = 0; // segment index of the entry
    int timelineIndex = 0; // position of the element in the file's list
    int originalIndex = 0;
    double startTime = 0; // seconds
    double endTime = 0;
    double duringTime = 0;

    bool operator==(const NarrationTimelineEntry &) const = default;
};

// Reads a narration timeline in any of the shapes the back end has used and answers which entry a playback
// position falls in. Never fails: an unreadable file is an empty timeline, and the narration plays unhighlighted.
class NarrationTimeline {
public:
    // The entries of a timeline document, in file order; unusable elements are left out.
    static QList<NarrationTimelineEntry> parse(QByteArrayView json);
    // The file's entries, or none when it does not exist or cannot be read.
    static QList<NarrationTimelineEntry> parseFile(const QString &path);
    // Sorted by start, each entry's end pulled back to the next entry's start when they overlap.
    static void preprocess(QList<NarrationTimelineEntry> &timeline);
    // The list position of the entry holding the position, else of the next entry; -1 after the last one.
    static int findSegmentIndexByPosition(const QList<NarrationTimelineEntry> &timeline, double seconds);
    // Seconds of a time value: a number, a numeric string, "h:mm:ss(.fff)" or "m:ss(.fff)"; anything else is 0.
    static double parseTimeValue(const QString &text);
};
