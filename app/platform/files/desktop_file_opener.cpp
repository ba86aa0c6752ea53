/*
 * Turns a path into an absolute file URL for the desktop; folders and missing files return false
 * before anything is launched.
 */
#include "app/platform/files/desktop_file_opener.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

bool DesktopFileOpener::open(const QString &path)
{
    const QFileInfo file(path);
    if (!file.isFile())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
}
