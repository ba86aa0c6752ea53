/*
 * Puts text on Qt's regular clipboard, not the mouse selection, and reports whether there was one.
 */
#include "app/platform/desktop/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

bool QtClipboard::setText(const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->setText(text, QClipboard::Clipboard);
    return true;
}
