#pragma once

#include "app/controllers/media/watch_delete_flow.h"
#include "app/screens/media/watch_page_bar.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <functional>
#include <qcoro/qcorotask.h>

class QScrollArea;
class QToolButton;
class QWidget;

// What the audio and the video watch pages are both made of. Object names start with the page's prefix
// ("audio-watch", "video-watch").

// The page's bar over a scroll area that takes the rest of the page ("<prefix>-scroll").
struct WatchPageFrame {
    WatchPageBar bar;
    QScrollArea *scroll = nullptr;
};

WatchPageFrame buildWatchPageFrame(QWidget *page, const QString &prefix, const QString &title, QColor accent,
    bool canDelete, std::function<void()> onDelete);

// True when the page is drawn light on dark.
bool isDarkWatchPage(const QWidget *page);

// The item's labels as green pills in a wrapping row ("<prefix>-badges", each "<prefix>-badge").
QWidget *buildWatchBadges(QWidget *parent, const QString &prefix, const QStringList &badges, bool dark);

// The delete button, or its busy ring while the item is being deleted; nothing without a delete button.
void showWatchDeleting(QToolButton *remove, QWidget *removing, bool deleting);

// Deletes the item through `handleDelete` after the question (`confirm`; none: the one over the page), then closes
// the page if it is still there.
QCoro::Task<> deleteWatchedAndClose(QWidget *page, WatchDeleteFlow::Confirm confirm,
    std::function<QCoro::Task<bool>(WatchDeleteFlow::Confirm confirm)> handleDelete);
