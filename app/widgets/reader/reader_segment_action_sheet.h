#pragma once

#include "app/services/reader/reader_segment_actions.h"

#include <QWidget>
#include <functional>

// The list of a segment's long-press sheet: one row per action, laid out right to left with the Zaze script.
// A row reports its action; the sheet around it closes first.
class ReaderSegmentActionSheet : public QWidget {
    Q_OBJECT

public:
    ReaderSegmentActionSheet(const QList<ReaderSegmentActions::Item> &items, bool rightToLeft,
        std::function<QString(const QString &)> transform, std::function<void(ReaderSegmentActions::Action)> chosen,
        QWidget *parent = nullptr);

    static QString objectNameFor(ReaderSegmentActions::Action action);
};
