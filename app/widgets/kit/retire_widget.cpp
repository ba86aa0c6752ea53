/*
 * Hides and detaches a widget, blanks the object names in its whole subtree, then defers its
 * deletion.
 */
#include "app/widgets/kit/retire_widget.h"

#include <QLayout>
#include <QWidget>

void retireWidget(QWidget *widget)
{
    if (!widget)
        return;
    widget->hide();
    if (QWidget *parent = widget->parentWidget(); parent && parent->layout())
        parent->layout()->removeWidget(widget);
    // The old widget outlives this call, so its names must be free for a replacement now.
    widget->setObjectName(QString());
    for (QObject *child : widget->findChildren<QObject *>())
        child->setObjectName(QString());
    widget->deleteLater();
}
