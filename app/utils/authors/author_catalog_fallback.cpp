/*
 * Picks one presentable author name out of a free-form field and reduces a name to initials.
 * extractPrimaryAuthor cuts the field into parts and asks isValidAuthorName about them in turn;
 * the first that passes goes through canonicalize, which trims the edges and looks the result up
 * in the alias table. buildInitials starts from canonicalize too, so variant spellings of one
 * writer give the same letters. Validation sees a part before its edge punctuation is cut.
 */
#include "app/utils/authors/author_catalog_fallback.h"

#include <QHash>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

const QString kKazakhLetters = u"ӘәІіҢңҒғҮүҰұҚқӨөҺһ"_s;
// The full stop is here too, so a trailing one is lost: "Әуезов М." becomes "Әуезов М".
const QString kEdgePunctuation = u",;.\"«»"_s;
const QString kDefaultInitial = u"А"_s; // Cyrillic

// Variant spellings of seven classic writers, each to one form; lookups are exact, after cleaning.
const QHash<QString, QString> &aliasTable()
{
    static const QHash<QString, QString> table {
        {u"Абай"_s, u"Абай Құнанбайұлы"_s},
        {u"Абай Кунанбаев"_s, u"Абай Құнанбайұлы"_s},
        {u"Абай Құнанбайұлы"_s, u"Абай Құнанбайұлы"_s},
        {u"Мухтар Ауэзов"_s, u"Мұхтар Әуезов"_s},
        {u"Мұхтар Әуезов"_s, u"Мұхтар Әуезов"_s},
        {u"Ибрай Алтынсарин"_s, u"Ыбырай Алтынсарин"_s},
        {u"Шакарим Кудайбердиев"_s, u"Шәкәрім Құдайбердіұлы"_s},
        {u"Магжан Жумабаев"_s, u"Мағжан Жұмабаев"_s},
        {u"Ахмет Байтурсынов"_s, u"Ахмет Байтұрсынұлы"_s},
        {u"Сакен Сейфуллин"_s, u"Сәкен Сейфуллин"_s},
    };
    return table;
}

// Texts that mark a catalogue note, a collection or a source rather than a person.
const QStringList &invalidMarkers()
{
    // Compared as substrings of lower-cased text, so entries must be in lower case; they also
    // match inside longer words.
    static const QStringList markers {u"isbn"_s, u"беттер саны"_s, u"жанр:"_s, u"портал"_s, u"ертегі"_s,
        u"бабалар сөзі"_s, u"қазақ қаламгері"_s, u"белгісіз"_s, u"unknown"_s, u"авторлар"_s, u"жинақ"_s, u"антология"_s,
        u"сөздік"_s, u"энциклопедия"_s, u"фольклор"_s, u"халық ауыз"_s, u"http://"_s, u"https://"_s, u"kitap.kz"_s,
        u"abai.kz"_s, u"kazneb"_s};
    return markers;
}

bool hasNameLetter(const QString &text)
{
    for (const QChar ch : text) {
        const char16_t unit = ch.unicode();
        // 0x0410 to 0x044F is А to я; the Kazakh letters lie outside it and need their own list.
        if ((unit >= 0x0410 && unit <= 0x044F) || (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z')
            || kKazakhLetters.contains(ch))
            return true;
    }
    return false;
}

} // namespace

QString AuthorCatalogFallback::collapseSpaces(const QString &text)
{
    return text.simplified();
}

QString AuthorCatalogFallback::canonicalize(const std::optional<QString> &name)
{
    if (!name)
        return {};
    QString text = collapseSpaces(*name);
    qsizetype start = 0;
    qsizetype end = text.size();
    // The two loops stop at each other, so a text of nothing but punctuation ends up empty.
    // "«Абай»," has start 1 and end 5, which leaves "Абай".
    while (start < end && kEdgePunctuation.contains(text[start]))
        ++start;
    while (end > start && kEdgePunctuation.contains(text[end - 1]))
        --end;
    // A space left behind by a cut quote ("« Абай»") would keep the name from its alias.
    text = text.mid(start, end - start).trimmed();
    const auto alias = aliasTable().constFind(text);
    return alias != aliasTable().constEnd() ? *alias : text;
}

bool AuthorCatalogFallback::isValidAuthorName(const QString &text)
{
    const QString value = collapseSpaces(text);
    if (value.size() < 3 || value.size() > 58)
        return false;
    for (const QChar ch : value) {
        if ((ch >= u'0' && ch <= u'9') || ch == u':' || ch == u'/' || ch == u'@')
            return false;
    }
    const QString lower = value.toLower();
    for (const QString &marker : invalidMarkers()) {
        if (lower.contains(marker))
            return false;
    }
    return hasNameLetter(value);
}

std::optional<QString> AuthorCatalogFallback::extractPrimaryAuthor(const std::optional<QString> &authorField)
{
    if (!authorField || authorField->trimmed().isEmpty())
        return std::nullopt;
    static const QString separators = u",;/&"_s;
    qsizetype partStart = 0;
    // Runs one step past the end so that the last part is closed like the others. In "1975, Абай
    // Кунанбаев" the first part fails on its digits and the second is returned as "Абай
    // Құнанбайұлы".
    for (qsizetype i = 0; i <= authorField->size(); ++i) {
        if (i < authorField->size() && !separators.contains(authorField->at(i)))
            continue;
        const QString part = authorField->mid(partStart, i - partStart);
        if (isValidAuthorName(part))
            return canonicalize(part);
        partStart = i + 1;
    }
    // Reached when the parts fail singly but may pass together: in "Ян, Ли" both are under three
    // characters, while the whole field has six.
    if (isValidAuthorName(*authorField))
        return canonicalize(*authorField);
    return std::nullopt;
}

QString AuthorCatalogFallback::buildInitials(const QString &name)
{
    // The alias can add a word: "Абай" becomes "Абай Құнанбайұлы" and gives "АҚ", not "АБ".
    const QString canonical = canonicalize(name);
    if (canonical.isEmpty())
        return kDefaultInitial;
    QStringList words;
    for (const QString &part : canonical.split(u' ')) {
        const QString word = part.trimmed();
        if (!word.isEmpty())
            words += word;
    }
    if (words.isEmpty())
        return kDefaultInitial;
    if (words.size() == 1)
        return words.first().left(words.first().size() == 1 ? 1 : 2).toUpper();
    // Middle words are passed over: "Мұхтар Омарханұлы Әуезов" gives "МӘ".
    return (words.first().left(1) + words.last().left(1)).toUpper();
}
