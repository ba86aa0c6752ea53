/*
 * Tests containment by comparing canonical paths as text.
 */
#include "app/utils/files/path_inside.h"

#include <QFileInfo>

bool isPathInside(const QString &path, const QString &folder)
{
    if (path.trimmed().isEmpty() || folder.trimmed().isEmpty())
        return false;
    const QString file = QFileInfo(path).canonicalFilePath();
    const QString root = QFileInfo(folder).canonicalFilePath();
    // canonicalFilePath() is empty for a missing path. The slash keeps "/books2/a" out of
    // "/books".
    return !file.isEmpty() && !root.isEmpty() && file.startsWith(root + u'/');
}
