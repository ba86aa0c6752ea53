/*
 * Registers the font files of the PDF roles and builds the fonts that text is laid out with. One
 * table ties each role to its file, its interface role, weight and slant; loading, family lookup
 * and styling all read it. Loading has to come before the first layout, because font only names
 * families and Qt replaces a family it does not know. The outcome of loading is kept for the
 * process behind a mutex.
 */
#include "app/services/book_editing/book_pdf_fonts.h"

#include "app/theme/app_fonts.h"

#include <QDir>
#include <QFontDatabase>
#include <QMutex>
#include <stdexcept>

using namespace Qt::StringLiterals;

// The resolution fonts are laid out at when no device is named.
Q_GUI_EXPORT int qt_defaultDpiY();

namespace {

// An empty failure after a try means that every file was registered; the mutex guards both fields.
struct LoadState {
    QMutex mutex;
    bool tried = false;
    QString failure;
};

LoadState &loadState()
{
    static LoadState state;
    return state;
}

// The first face with the role decides. A role without a table row gives an empty list.
QStringList familiesOf(BookPdfFonts::Role role)
{
    for (const BookPdfFonts::Face &face : BookPdfFonts::faces()) {
        if (face.role == role)
            return AppFonts::familiesFor(face.appRole);
    }
    return {};
}

} // namespace

// The order of the rows matters: font appends the fallback families in this order. Several roles
// share a file, for example kazakhSoftAsilya and ukij.
const QList<BookPdfFonts::Face> &BookPdfFonts::faces()
{
    // Free Noto and UKIJ faces stand in for the roles, by the interface's own font-role rule.
    static const QList<Face> table {
        {Role::durAra, u"NotoSansArabic-Regular.ttf"_s, AppFonts::zaze, 400, false},
        {Role::sansRegular, u"NotoSans-Regular.ttf"_s, AppFonts::sans, 400, false},
        {Role::sansMedium, u"NotoSans-Medium.ttf"_s, AppFonts::sans, 500, false},
        {Role::sansItalic, u"NotoSans-Italic.ttf"_s, AppFonts::sans, 400, true},
        {Role::serifRegular, u"NotoSerif-Regular.ttf"_s, AppFonts::serif, 400, false},
        {Role::serifMedium, u"NotoSerif-Medium.ttf"_s, AppFonts::serif, 500, false},
        {Role::serifItalic, u"NotoSerif-Italic.ttf"_s, AppFonts::serif, 400, true},
        {Role::kwabolTorTom, u"NotoSans-Bold.ttf"_s, AppFonts::headline, 700, false},
        {Role::dessertScript, u"NotoSerif-Regular.ttf"_s, AppFonts::dessertScript, 400, false},
        {Role::kazakhSoftAsilya, u"UKIJKesme.ttf"_s, AppFonts::kazakhSoftAsilya, 400, false},
        {Role::ukij, u"UKIJKesme.ttf"_s, AppFonts::ukijChiwerKesme, 400, false},
        {Role::kzUnbounded, u"NotoSans-Regular.ttf"_s, AppFonts::kzUnbounded, 400, false},
    };
    return table;
}

void BookPdfFonts::ensureLoaded(const QString &assetRoot)
{
    LoadState &state = loadState();
    const QMutexLocker locker(&state.mutex);
    if (!state.tried) {
        // Set before the work, so a failed load is not repeated. Later calls ignore their asset
        // root and, after a failure, throw the same message again.
        state.tried = true;
        const QDir dir(assetRoot + u"/assets/fonts"_s);
        QStringList loaded;
        for (const Face &face : faces()) {
            // A file shared by several roles is registered once.
            if (loaded.contains(face.file))
                continue;
            if (QFontDatabase::addApplicationFont(dir.filePath(face.file)) < 0) {
                state.failure = u"Қаріп жүктелмеді: "_s + face.file;
                break;
            }
            loaded.append(face.file);
        }
        // The break above leaves only the loop, so the substitutions are set up even when a file
        // failed.
        AppFonts::ensureRoleSubstitutions();
    }
    if (!state.failure.isEmpty())
        throw std::runtime_error(state.failure.toStdString());
}

// Sizes are converted from page points to the default resolution: at 96 dots per inch a size of 12
// is set as 9 points, which again measures 9 * 96 / 72 = 12 units.
QFont BookPdfFonts::font(Role role, double pointSize, bool withPrimary)
{
    QStringList families;
    // Without the primary the style is that of durAra, weight 400 and upright, and the families
    // are just the fallback list in table order.
    Role styleRole = Role::durAra;
    if (withPrimary) {
        families = familiesOf(role);
        styleRole = role;
    }
    // A glyph absent from the role's own families is looked up in those of the other roles.
    // Families already listed are skipped, so the role's own stay in front.
    for (const Face &face : faces()) {
        for (const QString &family : AppFonts::familiesFor(face.appRole)) {
            if (!families.contains(family))
                families.append(family);
        }
    }
    QFont font;
    font.setFamilies(families);
    // Pages are drawn in points: a layout made at the default resolution must measure `pointSize` units.
    font.setPointSizeF(pointSize * 72.0 / std::max(1, qt_defaultDpiY()));
    for (const Face &face : faces()) {
        if (face.role == styleRole) {
            font.setWeight(QFont::Weight(face.weight));
            font.setItalic(face.italic);
        }
    }
    font.setKerning(true);
    return font;
}

// Italic wins over strong, as the table has no bold italic face: a strong italic serif run gets
// serifItalic. The title, academy and subheading families ignore both flags.
BookPdfFonts::Role BookPdfFonts::roleFor(BookDocumentFontFamily family, bool strong, bool italic)
{
    switch (family) {
    case BookDocumentFontFamily::body:
        return italic ? Role::sansItalic : strong ? Role::sansMedium : Role::durAra;
    case BookDocumentFontFamily::title:
        return Role::kwabolTorTom;
    case BookDocumentFontFamily::quote:
        return italic ? Role::serifItalic : Role::kwabolTorTom;
    case BookDocumentFontFamily::academyRtl:
        return Role::ukij;
    case BookDocumentFontFamily::academyLtr:
        return Role::kzUnbounded;
    case BookDocumentFontFamily::subheadingRtl:
        return Role::kazakhSoftAsilya;
    case BookDocumentFontFamily::subheadingLtr:
        return Role::dessertScript;
    case BookDocumentFontFamily::serif:
        return italic ? Role::serifItalic : strong ? Role::serifMedium : Role::serifRegular;
    // Leaves the switch for the return below, which also catches a value without a case.
    case BookDocumentFontFamily::sans:
        break;
    }
    return italic ? Role::sansItalic : strong ? Role::sansMedium : Role::sansRegular;
}
