/*
 * Builds the row at the top of a watch page and supplies the question that comes before a
 * deletion. The caller gets plain pointers to widgets that belong to their Qt parents, so it must
 * not delete them. It keeps them as handles for swapping the delete button and the ring later.
 */
#include "app/screens/media/watch_page_bar.h"

#include "app/controllers/media/watch_texts.h"
#include "app/theme/material_icons.h"
#include "app/widgets/kit/auth_icons.h"
#include "app/widgets/kit/busy_ring.h"
#include "app/widgets/kit/confirm_dialog.h"
#include "app/widgets/kit/navigator.h"
#include "app/widgets/zaze_text/script_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>

using namespace Qt::StringLiterals;

WatchPageBar buildWatchPageBar(QWidget *page, const QString &prefix, const QString &title, QColor accent,
    bool canDelete, std::function<void()> onDelete)
{
    WatchPageBar parts;
    parts.bar = new QWidget(page);
    parts.bar->setObjectName(prefix + u"-bar"_s);
    auto *barLayout = new QHBoxLayout(parts.bar);
    barLayout->setContentsMargins(8, 6, 8, 6);
    auto *back = new QToolButton(parts.bar);
    back->setObjectName(prefix + u"-back"_s);
    back->setAutoRaise(true);
    back->setIcon(AuthIcons::glyphIcon(MaterialIcons::arrowBack, accent, 22));
    QObject::connect(back, &QToolButton::clicked, page, [page] { Navigator::closePage(page); });
    barLayout->addWidget(back);
    QLabel *label = ScriptTexts::label(parts.bar, title, 1.15, true);
    label->setObjectName(prefix + u"-title"_s);
    barLayout->addWidget(label, 1);
    // Without the right to delete, both remove and removing stay null, and code that uses them has
    // to allow for that.
    if (!canDelete)
        return parts;
    const QColor danger(0xFFD32F2F);
    parts.remove = new QToolButton(parts.bar);
    parts.remove->setObjectName(prefix + u"-delete"_s);
    parts.remove->setAutoRaise(true);
    parts.remove->setIcon(AuthIcons::glyphIcon(MaterialIcons::deleteIcon, danger, 22));
    QObject::connect(parts.remove, &QToolButton::clicked, page, std::move(onDelete));
    barLayout->addWidget(parts.remove);
    auto *ring = new BusyRing(danger, 2, parts.bar);
    ring->setObjectName(prefix + u"-deleting"_s);
    ring->setFixedSize(20, 20);
    ring->hide();
    barLayout->addWidget(ring);
    parts.removing = ring;
    return parts;
}

WatchDeleteFlow::Confirm confirmOverPage(QWidget *page)
{
    // The returned callable can be run after the page is destroyed, so it holds a pointer that
    // turns null then. Captures live in the callable and not in the coroutine, which is why
    // nothing captured is read after the wait.
    QPointer<QWidget> self = page;
    return [self](QString title, QString question) -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        const bool yes = co_await showConfirmDialog(
            self, ConfirmDialogTexts {title, question, WatchTexts::cancel, WatchTexts::confirmDelete, true});
        co_return yes;
    };
}
