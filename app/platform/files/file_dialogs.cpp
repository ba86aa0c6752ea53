/*
 * Joins label and patterns for Qt: "Images" with "*.png" and "*.jpg" gives "Images (*.png *.jpg)".
 */
#include "app/platform/files/file_dialogs.h"

QString FileDialogFilter::nameFilter() const
{
    return label + QStringLiteral(" (") + patterns.join(u' ') + u')';
}
