#pragma once

#include <QString>
#include <QStringView>

// Percent-encoding as JavaScript's encodeURIComponent does it: ASCII letters, digits and - _ . ! ~ * ' ( ) stay,
// every other character becomes "%" and two upper-case hexadecimal digits per byte of its UTF-8 form.
QString encodeUriComponent(QStringView text);
// The inverse; invalid escapes stay as they are.
QString decodeUriComponent(QStringView text);
// One path segment from outside: as encodeUriComponent, so "/" never adds a segment, and "." and ".." are
// encoded too so that they cannot climb the path ("%2E%2E").
QString encodePathSegment(QStringView segment);
