/*
 * Fills the lookup tables in the constructor, so that later queries are plain array reads. One
 * pass over the code points sets the lowercase forms and the flags, then the letter pairs fill the
 * Zaze table. Last, index sorts the time units and loanword prefixes into slots by first letter.
 */
#include "app/utils/cyrillic_to_zaze/kz2zaze_tables.h"

#include <algorithm>

Kz2ZazeTables::Kz2ZazeTables()
{
    for (char32_t c = 0; c < kSize; ++c) {
        const char32_t lower = QChar::toLower(c);
        m_lower[c] = static_cast<char16_t>(lower);
        quint8 flags = 0;
        if (c >= 0x400 && c <= 0x4FF)
            flags |= Cyrillic;
        // The second test keeps out titlecase letters: U+01C5 has a lowercase form, but its
        // uppercase is U+01C4, so it gets no Uppercase flag.
        if (lower != c && QChar::toUpper(c) == c)
            flags |= Uppercase;
        // Switching on the lowercase form gives both cases of a letter the same flags. Қ ends with
        // Cyrillic, Uppercase, HardConsonant and KazakhSpecific, 0xA3.
        switch (lower) {
        case U'ә':
        case U'ө':
        case U'ү':
            flags |= SoftVowel | StrongSoftVowel | KazakhSpecific;
            break;
        case U'і':
            flags |= SoftVowel | KazakhSpecific;
            break;
        case U'г':
        case U'е':
        case U'к':
        case U'э':
        case U'ц':
        case U'ч':
        case U'щ':
            flags |= SoftnessMark;
            break;
        case U'қ':
        case U'ғ':
            flags |= HardConsonant | KazakhSpecific;
            break;
        case U'ң':
        case U'ұ':
        case U'һ':
            flags |= KazakhSpecific;
            break;
        default:
            break;
        }
        if ((c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z'))
            flags |= LatinLetter;
        m_flags[c] = flags;
    }

    static constexpr char16_t kLetters[][2] = {{u'а', u'ا'}, {u'ә', u'ا'}, {u'о', u'و'}, {u'ө', u'و'}, {u'ы', u'ى'},
        {u'і', u'ى'}, {u'ұ', u'ۇ'}, {u'ү', u'ۇ'}, {u'л', u'ل'}, {u'р', u'ر'}, {u'м', u'م'}, {u'н', u'ن'}, {u'ң', u'ڭ'},
        {u'и', u'ي'}, {u'й', u'ي'}, {u'у', u'ۋ'}, {u'д', u'د'}, {u'с', u'س'}, {u'ж', u'ج'}, {u'к', u'ك'}, {u'г', u'گ'},
        {u'в', u'ۆ'}, {u'ф', u'ف'}, {u'ш', u'ش'}, {u'щ', u'ش'}, {u'з', u'ز'}, {u'ч', u'چ'}, {u'қ', u'ق'}, {u'ғ', u'ع'},
        {u'п', u'پ'}, {u'х', u'ح'}, {u'б', u'ب'}, {u'е', u'ە'}, {u'э', u'ە'}, {u'һ', u'ھ'}, {u'т', u'ت'}, {u',', u'،'},
        {u'?', u'؟'}, {u';', u'؛'}, {u'(', u'('}, {u')', u')'}, {u'.', u'.'}, {u'!', u'!'}, {u':', u':'}, {u'-', u'-'},
        {u'«', u'«'}, {u'»', u'»'}};
    // Keys index the array unchecked, so each must be below kSize. Letters without a pair, such as
    // ц, ю and я, keep the initial 0, which means no entry.
    for (const auto &entry : kLetters)
        m_zaze[entry[0]] = entry[1];

    index(m_timeUnits,
        {u"жылы", u"жыл", u"ай", u"күн", u"жұлдызы", u"қаңтар", u"ақпан", u"наурыз", u"сәуір", u"мамыр", u"маусым",
            u"шілде", u"тамыз", u"қыркүйек", u"қазан", u"қараша", u"желтоқсан"});
    index(m_loanwordPrefixes,
        {u"авто", u"авиа", u"агро", u"аква", u"анти", u"архи", u"аэро", u"био", u"вело", u"видео", u"гипер", u"евро",
            u"интер", u"инфо", u"кино", u"комп", u"контр", u"крипто", u"макро", u"мега", u"мета", u"микро", u"мото",
            u"нео", u"поли", u"пост", u"про", u"псевдо", u"радио", u"супер", u"теле", u"техно", u"транс", u"ультра",
            u"фото", u"электро"});
}

void Kz2ZazeTables::index(std::array<WordList, 256> &byFirst, std::initializer_list<const char16_t *> words)
{
    for (const char16_t *word : words) {
        const char16_t first = word[0];
        if (first >= 0x400 && first < 0x500)
            byFirst[first - 0x400].emplace_back(word);
    }
    // Longest first lets a caller that stops at the first fit find жылы before жыл. The stable
    // sort keeps equal lengths in listed order: қаңтар stays before қараша.
    for (WordList &slot : byFirst) {
        std::stable_sort(slot.begin(), slot.end(),
            [](const std::u16string &a, const std::u16string &b) { return a.size() > b.size(); });
    }
}
