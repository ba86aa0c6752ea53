#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The short texts the project writes for its own offline seed books: each book's chapters, a heading and its
// paragraphs, keyed by the book's identifier.
namespace offlineSeedTexts {

struct Chapter {
    QString heading;
    QStringList paragraphs;
};

// Empty for a book the project wrote no text for.
QList<Chapter> chaptersOf(const QString &bookId);

} // namespace offlineSeedTexts
