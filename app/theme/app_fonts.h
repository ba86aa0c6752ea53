#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

struct TextStyle;
class AssetBundle;

// The font roles the interface names, and the free families that stand behind them. No single face covers
// both scripts, so every role resolves to an ordered list: the Arabic-script face first for the Zaze roles,
// with a Latin and Cyrillic face behind it for digits and punctuation.
class AppFonts {
public:
    AppFonts() = delete;

    static inline const QString zaze = QStringLiteral("DurAra");
    static inline const QString sans = QStringLiteral("NotoSans");
    static inline const QString serif = QStringLiteral("NotoSerif");
    static inline const QString headline = QStringLiteral("VarureZedIvi");
    // The Material Icons glyph font (MaterialIcons).
    static inline const QString icons = QStringLiteral("MaterialIcons");
    // The families content styles name.
    static inline const QString georgia = QStringLiteral("Georgia");
    static inline const QString genericSerif = QStringLiteral("serif");
    static inline const QString monospace = QStringLiteral("monospace");
    static inline const QString dessertScript = QStringLiteral("DessertScriptW05-Regular");
    static inline const QString kazakhSoftAsilya = QStringLiteral("KazakhSoft Asilya");
    // The decorative faces of story, dialogue, warning, list, example and definition segments.
    static inline const QString ukijChiwerKesme = QStringLiteral("ukij chiwer kesme");
    static inline const QString kzUnbounded = QStringLiteral("KZ Unbounded Regular");

    // The installed families behind a role name; a name that is no role stands for itself.
    static QStringList familiesFor(const QString &role);

    // Loads the shipped font files of `bundle` ("assets/fonts/*.ttf") and maps every role to its families.
    // Returns the families that were loaded; fonts already installed on the system serve when files are missing.
    static QStringList install(const AssetBundle &bundle);

    // Maps every role to its families (once per process); install() does this too.
    static void ensureRoleSubstitutions();

    // A font for a style: its size, weight, italics, letter and word spacing, and its role resolved to families.
    static QFont fontFor(const TextStyle &style, const QFont &base = QFont());
};
