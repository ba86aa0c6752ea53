/*
 * Turns a speaker code into a label for people to read. speakerDisplayName() goes from the most
 * exact source to the loosest: text that already holds a space, the table of fixed labels, the
 * table of prefixes, and last humanizeSpeakerSlug(), which also words what follows a prefix.
 * Lookups use an upper-case copy, so the case of the code does not matter.
 */
#include "app/services/read_aloud/zelmora_tts_speaker_names.h"

#include <QHash>
#include <utility>

namespace {

const QHash<QString, QString> &fixedLabels()
{
    // Keys must be in upper case, because the code is raised to upper case before the lookup.
    static const QHash<QString, QString> labels {
        {QStringLiteral("BOOK_ALCHEMIST"), QStringLiteral("Кітап · Алхимик")},
        {QStringLiteral("BOOK_AQBILEK"), QStringLiteral("Кітап · Ақбілек")},
        {QStringLiteral("BOOK_BAQYTSYZ_ZHAMAL"), QStringLiteral("Кітап · Бақытсыз Жамал")},
        {QStringLiteral("BOOK_DERMENE"), QStringLiteral("Кітап · Дәрмене")},
        {QStringLiteral("BOOK_QALYN_MAL"), QStringLiteral("Кітап · Қалың мал")},
        {QStringLiteral("BOOK_SEN_AZAMAT"), QStringLiteral("Кітап · Сен азамат")},
        {QStringLiteral("BOOK_ULPAN"), QStringLiteral("Кітап · Ұлпан")},
        {QStringLiteral("BOOK_USHQAN_UYA"), QStringLiteral("Кітап · Ұшқан ұя")},
        {QStringLiteral("BOOK_VAVILON"), QStringLiteral("Кітап · Вавилон")},
        {QStringLiteral("TARVIN_LECTURE"), QStringLiteral("Тарвин (диктор)")},
        {QStringLiteral("DRV_KORE"), QStringLiteral("Коре (әйел · таза)")},
        {QStringLiteral("DRV_PUCK"), QStringLiteral("Пак (ер · таза)")},
        {QStringLiteral("AKBILEK_F"), QStringLiteral("Ақбілек (әйел)")},
        {QStringLiteral("ZHAMAL_M"), QStringLiteral("Жамал (ер)")},
        {QStringLiteral("LECTURE"), QStringLiteral("Дәріс (байсалды)")},
        {QStringLiteral("F2"), QStringLiteral("Айгүл (әйел)")},
        {QStringLiteral("M2"), QStringLiteral("Арман (ер)")},
    };
    return labels;
}

// Tried in this order: "BOOK2_" before "BOOK_".
const std::pair<const char *, const char *> kPrefixes[] = {
    {"BOOK2_", "Аудиокітап · "},
    {"BOOK_", "Кітап · "},
    {"WOMEN_", "Әйел диктор · "},
    {"MAN_", "Ер диктор · "},
    {"CHILD_", "Бала дауысы · "},
    {"NEWS_", "Жаңалықтар · "},
    {"POD_", "Подкаст · "},
};

} // namespace

namespace ZelmoraTtsSpeakerNames {

// "NEW_voice_f2" gives "New Voice F2": parts of one or two characters are raised whole, longer
// ones get a single capital. Doubled underscores add no empty words, and a slug of underscores
// alone comes back unchanged.
QString humanizeSpeakerSlug(const QString &slug)
{
    QStringList words;
    for (const QString &part : slug.split(QLatin1Char('_'), Qt::SkipEmptyParts)) {
        if (part.size() <= 2)
            words.append(part.toUpper());
        else
            words.append(part.left(1).toUpper() + part.mid(1).toLower());
    }
    return words.isEmpty() ? slug : words.join(QLatin1Char(' '));
}

QString speakerDisplayName(const QString &code)
{
    const QString trimmed = code.trimmed();
    if (trimmed.contains(QLatin1Char(' ')))
        return trimmed; // already a label
    const QString upper = trimmed.toUpper();
    // Comes before the prefixes, or "BOOK_ULPAN" would be read as "Кітап · Ulpan" and not "Кітап ·
    // Ұлпан".
    if (const auto found = fixedLabels().constFind(upper); found != fixedLabels().constEnd())
        return *found;
    for (const auto &[prefix, label] : kPrefixes) {
        // The prefixes are plain ASCII, so their length in bytes is also the number of characters
        // to cut.
        if (upper.startsWith(QLatin1String(prefix)))
            return QString::fromUtf8(label) + humanizeSpeakerSlug(trimmed.mid(qsizetype(qstrlen(prefix))));
    }
    return humanizeSpeakerSlug(trimmed);
}

} // namespace ZelmoraTtsSpeakerNames
