/*
 * Lays out the shell that watch pages share and runs the deletion started from its bar. The frame
 * is built first, because it creates the button and ring that showWatchDeleting swaps while the
 * item is being removed. Closing the page comes last and depends on the answer of the handler.
 */
#include "app/screens/media/watch_page_parts.h"

#include "app/widgets/kit/flow_layout.h"
#include "app/widgets/kit/navigator.h"
#include "app/widgets/zaze_text/script_texts.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

WatchPageFrame buildWatchPageFrame(QWidget *page, const QString &prefix, const QString &title, QColor accent,
    bool canDelete, std::function<void()> onDelete)
{
    // This becomes the page's own layout, so the page must not have one already.
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    WatchPageFrame frame;
    frame.bar = buildWatchPageBar(page, prefix, title, accent, canDelete, std::move(onDelete));
    layout->addWidget(frame.bar.bar);
    frame.scroll = new QScrollArea(page);
    frame.scroll->setObjectName(prefix + u"-scroll"_s);
    frame.scroll->setWidgetResizable(true);
    frame.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frame.scroll->setFrameShape(QFrame::NoFrame);
    layout->addWidget(frame.scroll, 1);
    return frame;
}

bool isDarkWatchPage(const QWidget *page)
{
    // Lightness runs from 0 to 255. A window colour of #202020 gives 32 and counts as dark,
    // #F0F0F0 gives 240 and does not.
    return page->palette().color(QPalette::Window).lightness() < 128;
}

QWidget *buildWatchBadges(QWidget *parent, const QString &prefix, const QStringList &badges, bool dark)
{
    auto *holder = new QWidget(parent);
    holder->setObjectName(prefix + u"-badges"_s);
    auto *row = new FlowLayout(6, holder);
    for (const QString &badge : badges) {
        QLabel *label = ScriptTexts::label(holder, badge, 0.8);
        label->setObjectName(prefix + u"-badge"_s);
        label->setStyleSheet(dark ? u"background: rgba(111,207,151,0.18); color: #A8E6C1; border-radius: 9px; "
                                    "padding: 2px 8px;"_s
                                  : u"background: rgba(47,158,91,0.14); color: #1F6B3F; border-radius: 9px; "
                                    "padding: 2px 8px;"_s);
        row->addWidget(label);
    }
    return holder;
}

void showWatchDeleting(QToolButton *remove, QWidget *removing, bool deleting)
{
    // The bar makes the button and the ring together or not at all, so this one check covers both.
    if (!remove)
        return;
    remove->setEnabled(!deleting);
    remove->setVisible(!deleting);
    removing->setVisible(deleting);
}

QCoro::Task<> deleteWatchedAndClose(QWidget *page, WatchDeleteFlow::Confirm confirm,
    std::function<QCoro::Task<bool>(WatchDeleteFlow::Confirm confirm)> handleDelete)
{
    QPointer<QWidget> self = page;
    if (!confirm)
        confirm = confirmOverPage(page);
    QCoro::Task<bool> deleting = handleDelete(std::move(confirm));
    const bool deleted = co_await std::move(deleting);
    // The page may have been destroyed during the wait, and a false answer, such as a refused
    // question, leaves it open.
    if (self && deleted)
        Navigator::closePage(self, true);
}
