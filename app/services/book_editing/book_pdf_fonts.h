#pragma once

#include "app/models/book_editing/book_document.h"

#include <QFont>
#include <QString>
#include <QStringList>

// The twelve font roles of exported PDFs and the shipped faces behind them, loaded once per process.
class BookPdfFonts {
public:
    enum class Role {
        durAra,
        sansRegular,
        sansMedium,
        sansItalic,
        serifRegular,
        serifMedium,
        serifItalic,
        kwabolTorTom,
        dessertScript,
        kazakhSoftAsilya,
        ukij,
        kzUnbounded,
    };

    struct Face {
        Role role;
        QString file; // under assets/fonts
        QString appRole; // the interface's font role whose families stand behind it
        int weight;
        bool italic;
    };
    static const QList<Face> &faces();

    // Registers the faces' files of the asset folder once per process; the first outcome stays. Throws
    // std::runtime_error naming a file that cannot be loaded. Call on the thread that owns the application.
    static void ensureLoaded(const QString &assetRoot);

    // The role's font at `pointSize` for pages drawn in points, its families followed by the fallback families of every
    // role.
    static QFont font(Role role, double pointSize, bool withPrimary = true);
    // The role a run's family, weight and slant choose.
    static Role roleFor(BookDocumentFontFamily family, bool strong, bool italic);
};
