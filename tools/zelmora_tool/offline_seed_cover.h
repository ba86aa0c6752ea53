#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>

// The cover of a seed book: a 360 x 540 PNG with the title, the author and the shelf on the shelf's colour, in
// the shipped fonts (installed before the first call).
class OfflineSeedCover {
public:
    static QByteArray draw(const QString &title, const QString &author, const QString &shelf, const QColor &colour);
};
