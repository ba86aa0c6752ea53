#pragma once

#include <QString>

// True when `path` names an existing file inside `folder` once both are resolved: links and ".." cannot lead out.
bool isPathInside(const QString &path, const QString &folder);
