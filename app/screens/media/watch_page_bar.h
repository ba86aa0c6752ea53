#pragma once

#include "app/controllers/media/watch_delete_flow.h"

#include <QColor>
#include <QString>
#include <functional>

class QToolButton;
class QWidget;

// The watch pages' top bar: back, the title and, for whoever may delete, a delete button with its busy ring. Object
// names start with the prefix ("video-watch": "video-watch-back", "-title", "-delete", "-deleting", "-bar").
struct WatchPageBar {
    QWidget *bar = nullptr;
    QToolButton *remove = nullptr;
    QWidget *removing = nullptr;
};

WatchPageBar buildWatchPageBar(QWidget *page, const QString &prefix, const QString &title, QColor accent,
    bool canDelete, std::function<void()> onDelete);

// The deletion question asked over the page; false once the page is gone.
WatchDeleteFlow::Confirm confirmOverPage(QWidget *page);
