#pragma once

#include "app/models/media/media_progress_entry.h"
#include "app/models/media/media_progress_summary.h"

#include <QList>
#include <QWidget>
#include <functional>

// The profile's media progress card: the four counts, and the first four entries to continue, each opening its
// lesson when pressed.
class ProfileMediaCard : public QWidget {
public:
    static constexpr qsizetype kShownEntries = 4;

    ProfileMediaCard(const QList<MediaProgressEntry> &entries, const MediaProgressSummary &summary,
        std::function<void(MediaProgressEntry)> open, QWidget *parent = nullptr);

private:
    QWidget *continueItem(const MediaProgressEntry &entry);
    std::function<void(MediaProgressEntry)> m_open;
};
