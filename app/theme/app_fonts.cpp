/*
 * Resolves the font role names used by the interface and by content styles to lists of installed
 * families, and loads the shipped fonts behind them. The same table serves two paths: fontFor()
 * puts the families straight into a QFont, while ensureRoleSubstitutions() registers them with Qt,
 * so that text naming only a role, as the application style sheet does, finds them too.
 */
#include "app/theme/app_fonts.h"

#include "app/platform/files/asset_bundle.h"
#include "app/theme/text_style.h"

#include <QDir>
#include <QFontDatabase>

using namespace Qt::StringLiterals;

namespace {

// Regular and bold are separate files of one family, so most families appear here twice.
const QStringList kFontFiles {u"NotoSans-Regular.ttf"_s, u"NotoSans-Bold.ttf"_s, u"NotoSerif-Regular.ttf"_s,
    u"NotoSerif-Bold.ttf"_s, u"NotoSansArabic-Regular.ttf"_s, u"NotoSansArabic-Bold.ttf"_s,
    u"NotoNaskhArabic-Regular.ttf"_s, u"NotoNaskhArabic-Bold.ttf"_s, u"NotoSansMono-Regular.ttf"_s,
    u"NotoSansMono-Bold.ttf"_s, u"UKIJKesme.ttf"_s, u"UKIJKesme-b.ttf"_s, u"MaterialIcons-Regular.ttf"_s};

} // namespace

// The comparison is exact and case-sensitive. An unknown name comes back as a list of itself, so
// the result is never empty.
QStringList AppFonts::familiesFor(const QString &role)
{
    if (role == zaze)
        return {u"Noto Sans Arabic"_s, u"Noto Sans"_s};
    if (role == sans)
        return {u"Noto Sans"_s, u"Noto Sans Arabic"_s};
    if (role == serif)
        return {u"Noto Serif"_s, u"Noto Naskh Arabic"_s};
    if (role == headline)
        return {u"Noto Sans"_s, u"Noto Sans Arabic"_s};
    if (role == icons)
        return {u"Material Icons"_s};
    // The serif and script faces content names have no free equal; Noto Serif stands in for them.
    if (role == georgia || role == genericSerif || role == dessertScript)
        return {u"Noto Serif"_s, u"Noto Naskh Arabic"_s};
    // The rounded display face of Latin and Cyrillic text has no free equal; Noto Sans stands in for it.
    if (role == kzUnbounded)
        return {u"Noto Sans"_s, u"Noto Sans Arabic"_s};
    if (role == monospace)
        return {u"Noto Sans Mono"_s, u"Noto Sans Arabic"_s};
    // UKIJ Kesme shapes every Zaze letter; Noto Sans Arabic fills the few it lacks and Noto Sans the Latin ones.
    if (role == kazakhSoftAsilya || role == ukijChiwerKesme)
        return {u"UKIJ Kesme"_s, u"Noto Sans Arabic"_s, u"Noto Sans"_s};
    return {role};
}

QStringList AppFonts::install(const AssetBundle &bundle)
{
    QStringList loaded;
    const QDir dir(bundle.rootDir() + u"/assets/fonts"_s);
    for (const QString &file : kFontFiles) {
        const int id = QFontDatabase::addApplicationFont(dir.filePath(file));
        // A file that is missing or unreadable gives -1 and is skipped; the rest still load.
        if (id >= 0)
            loaded += QFontDatabase::applicationFontFamilies(id);
    }
    loaded.removeDuplicates();
    ensureRoleSubstitutions();
    return loaded;
}

void AppFonts::ensureRoleSubstitutions()
{
    // The initialiser of a local static runs once, even when several threads arrive together.
    static const bool done = [] {
        for (const QString &role : {zaze, sans, serif, headline, icons, georgia, genericSerif, monospace, dessertScript,
                 kazakhSoftAsilya, ukijChiwerKesme, kzUnbounded})
            QFont::insertSubstitutions(role, familiesFor(role));
        return true;
    }();
    Q_UNUSED(done);
}

QFont AppFonts::fontFor(const TextStyle &style, const QFont &base)
{
    QFont font = base;
    QStringList families;
    if (style.fontFamily)
        families += familiesFor(*style.fontFamily);
    if (style.fontFamilyFallback) {
        for (const QString &fallback : *style.fontFamilyFallback)
            families += familiesFor(fallback);
    }
    // With no family named, the base font keeps its own. For zaze with a sans fallback the four
    // names collected shrink to Noto Sans Arabic, Noto Sans; the first mention keeps its place.
    if (!families.isEmpty()) {
        families.removeDuplicates();
        font.setFamilies(families);
    }
    // Qt refuses a pixel size of zero or less, so 0.4, which rounds to 0, becomes 1.
    if (style.fontSize)
        font.setPixelSize(qMax(1, qRound(*style.fontSize)));
    if (style.fontWeight)
        font.setWeight(QFont::Weight(*style.fontWeight));
    if (style.fontStyle)
        font.setItalic(style.isItalic());
    if (style.letterSpacing)
        font.setLetterSpacing(QFont::AbsoluteSpacing, *style.letterSpacing);
    if (style.wordSpacing)
        font.setWordSpacing(*style.wordSpacing);
    return font;
}
