#pragma once

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

// Brings what an earlier version kept in the person's Documents folder (the local box store, the cache box, the
// dubbing tasks' workspaces) into the program's own documents folder, at start, before any store opens. A file
// moves by a rename or, across file systems, by a copy made whole under a temporary name before the original goes,
// so a move cut short leaves the original where it was. A file already at the new place that is as new or newer
// stays, and the old one is left in place. While an earlier version still holds the old box's lock, nothing moves.
class LegacyDocumentsMove {
public:
    struct Outcome {
        int moved = 0; // files and whole folders now at the new place
        int kept = 0; // left at the old place: the new place holds newer data, or the move failed
        bool busy = false; // an earlier version holds the old lock
    };

    // What an earlier version wrote there, relative to the folder; a folder's files move one by one when the new
    // place already has the folder.
    static const QStringList &entries();

    // Moves the entries from the folder to the other; nothing when either is missing or both are the same.
    static Outcome run(const QString &from, const QString &to);
    // From the person's Documents to ApplicationPaths::documentsDirectory(), on a worker.
    static QCoro::Task<Outcome> fromPersonsDocuments();
};
