/*
 * Runs Kazakh read-aloud text through rewriting passes that turn units, formulas, symbols and
 * abbreviations into words. Each table row is checked twice: once through the single pass under
 * test, and once through the whole chunk normalisation. Where the two results differ, the row
 * shows what that pass leaves for the other steps, such as bare numbers and plus signs. The
 * remaining tests call the small helpers directly, for number words, case endings, letter names
 * and digit folding. A change to one pass can therefore break the third column of a table written
 * for another.
 */
#include "app/services/read_aloud/zelmora_tts_abbreviations.h"
#include "app/services/read_aloud/zelmora_tts_g2p.h"
#include "app/services/read_aloud/zelmora_tts_science_normalizer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Forwards its argument unchanged, so an expectation on it is an expectation on the production
// rule itself.
struct ZelmoraTtsAbbreviationsTesting {
    static bool unreadable(const QString &capitals) { return ZelmoraTtsAbbreviations::unreadable(capitals); }
};

struct ZelmoraTtsScienceNormalizerTesting {
    static QString plainDigits(const QString &text) { return ZelmoraTtsScienceNormalizer::plainDigits(text); }
};

namespace {

// One example: what the single normaliser gives, and what the whole normalisation of a chunk gives.
struct Row {
    // The strings are read up to their terminating zero, so a row cannot contain an embedded null
    // character.
    const char16_t *input;
    const char16_t *single;
    const char16_t *pipeline;
};

// Takes the pass as a plain function pointer, which lets the science and abbreviation tables share
// one loop. Both sides are converted to `std::string` so that a mismatch prints as readable text.
// The expectations are non-fatal, so one bad row does not hide the rows after it.
void expectRows(const std::initializer_list<Row> &rows, QString (*single)(const QString &))
{
    for (const Row &row : rows) {
        const QString input = QString::fromUtf16(row.input);
        // Names the input in the failure output, since every row fails on the same source line.
        SCOPED_TRACE(input.toStdString());
        EXPECT_EQ(single(input).toStdString(), QString::fromUtf16(row.single).toStdString());
        EXPECT_EQ(ZelmoraTtsG2p::normalizeKazakhText(input, false).toStdString(),
            QString::fromUtf16(row.pipeline).toStdString());
    }
}

// A number is put into words by this pass only when something nearby claims it, here mostly a
// unit. "1 000 000" has no unit and passes through unchanged, and the pipeline then reads it as
// one million; "1 000 кг" is handled here at once.
TEST(ZelmoraTtsScienceNormalizer, NumbersWithUnits)
{
    // A range puts the first bound in the ablative and the second in the dative: "5–10 кг" gives
    // "бестен онға дейін килограмм". A plain rate moves the time unit to the front, so "60 км/сағ"
    // starts with "сағатына", but a denominator with a power, as in "м/с²", is read as a division.
    // A case ending after a hyphen is joined to the spelled-out unit: "5 мм-ге" gives
    // "миллиметрге". "5 А сыныбы" must stay a school class and not become amperes, and "5 т.б."
    // must not become tonnes.
    expectRows(
        {
            {u"5 км", u"бес километр", u"бес километр"},
            {u"5км", u"бес километр", u"бес километр"},
            {u"2,5 кг", u"екі бүтін оннан бес килограмм", u"екі бүтін оннан бес килограмм"},
            {u"1 000 кг", u"мың килограмм", u"мың килограмм"},
            {u"100 мл", u"жүз миллилитр", u"жүз миллилитр"},
            {u"5 ммоль", u"бес миллимоль", u"бес миллимоль"},
            {u"5 дптр", u"бес диоптрия", u"бес диоптрия"},
            {u"3 тәул", u"үш тәулік", u"үш тәулік"},
            {u"5–10 кг", u"бестен онға дейін килограмм", u"бестен онға дейін килограмм"},
            {u"5-10 м", u"бестен онға дейін метр", u"бестен онға дейін метр"},
            {u"60 км/сағ", u"сағатына алпыс километр", u"сағатына алпыс километр"},
            {u"60 км/с", u"секундына алпыс километр", u"секундына алпыс километр"},
            {u"5 м/мин", u"минутына бес метр", u"минутына бес метр"},
            {u"9,8 м/с²", u"тоғыз бүтін оннан сегіз метр бөлінген секунд квадрат",
                u"тоғыз бүтін оннан сегіз метр бөлінген секунд квадрат"},
            {u"9,8 м/с^2", u"тоғыз бүтін оннан сегіз метр бөлінген секунд квадрат",
                u"тоғыз бүтін оннан сегіз метр бөлінген секунд квадрат"},
            {u"5 кг/м³", u"бес килограмм бөлінген метр куб", u"бес килограмм бөлінген метр куб"},
            {u"10 Вт/(м·К)", u"он ватт бөлінген метр-кельвин", u"он ватт бөлінген метр-кельвин"},
            {u"3 м²", u"үш шаршы метр", u"үш шаршы метр"},
            {u"3 м2", u"үш шаршы метр", u"үш шаршы метр"},
            {u"3 см³", u"үш текше сантиметр", u"үш текше сантиметр"},
            {u"2 кг·м²", u"екі килограмм-метр квадрат", u"екі килограмм-метр квадрат"},
            {u"5 Н·м", u"бес ньютон-метр", u"бес ньютон-метр"},
            {u"1 с⁻¹", u"бір секунд минус бірінші дәрежеде", u"бір секунд минус бірінші дәрежеде"},
            {u"5 м^(-1)", u"бес метр минус бірінші дәрежеде", u"бес метр минус бірінші дәрежеде"},
            {u"5 мм-ге", u"бес миллиметрге", u"бес миллиметрге"},
            {u"5 км-ден", u"бес километрден", u"бес километрден"},
            {u"25 °C", u"жиырма бес градус Цельсий", u"жиырма бес градус Цельсий"},
            {u"25°С", u"жиырма бес градус Цельсий", u"жиырма бес градус Цельсий"},
            {u"-5 м", u"минус бес метр", u"минус бес метр"},
            {u"−5 м", u"минус бес метр", u"минус бес метр"},
            {u"5 А сыныбы", u"5 А сыныбы", u"бес А сыныбы"},
            {u"5 т.б.", u"5 т.б.", u"бес тағы басқа"},
            {u"5 г.", u"бес грамм.", u"бес грамм."},
            {u"1 000 000", u"1 000 000", u"бір миллион"},
        },
        ZelmoraTtsScienceNormalizer::normalize);
}

// Powers of ten are read with an ordinal, and a unit after them is still recognised. The last row
// covers spacing: blanks before punctuation go and double blanks shrink to one.
TEST(ZelmoraTtsScienceNormalizer, PowersOfTenAndSpaces)
{
    // In "3×10⁸ м/с" the rate rule wraps the whole amount, so "секундына" comes before the three
    // and the power, and "метр" after them. The exponent may be written raised or after a caret,
    // and its minus sign is spoken before the ordinal. In "6,02" two decimals mean hundredths, so
    // the zero is not spoken: "жүзден екі".
    expectRows(
        {
            {u"3×10⁸ м/с", u"секундына үш көбейту онның сегізінші дәрежесі метр",
                u"секундына үш көбейту онның сегізінші дәрежесі метр"},
            {u"6,02·10^23", u"алты бүтін жүзден екі көбейту онның жиырма үшінші дәрежесі",
                u"алты бүтін жүзден екі көбейту онның жиырма үшінші дәрежесі"},
            {u"1,6×10^-19 Кл", u"бір бүтін оннан алты көбейту онның минус он тоғызыншы дәрежесі кулон",
                u"бір бүтін оннан алты көбейту онның минус он тоғызыншы дәрежесі кулон"},
            {u"10^5 Па", u"онның бесінші дәрежесі паскаль", u"онның бесінші дәрежесі паскаль"},
            {u"10⁻³", u"онның минус үшінші дәрежесі", u"онның минус үшінші дәрежесі"},
            {u"сөз ,сөз  сөз ; сөз", u"сөз,сөз сөз; сөз", u"сөз,сөз сөз; сөз"},
        },
        ZelmoraTtsScienceNormalizer::normalize);
}

// Formulas are spelled symbol by symbol with their counts, but ordinary words and lone symbols
// must survive. "Hello", "Xe" and "Ca" stay as written, while "NaCl" and "O2" are read.
TEST(ZelmoraTtsScienceNormalizer, ChemicalFormulas)
{
    // Brackets are dropped and the count behind them is spoken last: "Ca(OH)2" ends in "о аш екі".
    // A charge is enough to make a lone symbol a formula, so "Ca^2+" is read although "Ca" is not.
    // An arrow has the same effect on a single letter: "B" becomes "бор" in "A ⇄ B", and "A",
    // which is no element, stays. The plus between substances is left here and becomes "қосу" in
    // the pipeline, whereas the plus of a charge is spoken at once.
    expectRows(
        {
            {u"H2O", u"аш екі о", u"аш екі о"},
            {u"H₂O", u"аш екі о", u"аш екі о"},
            {u"CO2", u"цэ о екі", u"цэ о екі"},
            {u"CO", u"цэ о", u"цэ о"},
            {u"NaCl", u"натрий хлор", u"натрий хлор"},
            {u"O2", u"о екі", u"о екі"},
            {u"H2", u"аш екі", u"аш екі"},
            {u"NO", u"эн о", u"эн о"},
            {u"KMnO4", u"калий марганец о төрт", u"калий марганец о төрт"},
            {u"Ca(OH)2", u"кальций о аш екі", u"кальций о аш екі"},
            {u"Al2(SO4)3", u"алюминий екі эс о төрт үш", u"алюминий екі эс о төрт үш"},
            {u"Ca", u"Ca", u"Ca"},
            {u"Fe", u"Fe", u"Fe"},
            {u"C2", u"C2", u"C екі"},
            {u"I", u"I", u"бірінші"},
            {u"B2B", u"B2B", u"B екі B"},
            {u"Xe", u"Xe", u"Xe"},
            {u"Hello", u"Hello", u"Hello"},
            {u"Fe³⁺", u"феррум үш плюс", u"феррум үш плюс"},
            {u"SO₄²⁻", u"эс о төрт екі минус", u"эс о төрт екі минус"},
            {u"Ca^2+", u"кальций екі плюс", u"кальций екі плюс"},
            {u"Na^+", u"натрий плюс", u"натрий плюс"},
            {u"OH⁻", u"о аш минус", u"о аш минус"},
            {u"Cl⁻", u"хлор минус", u"хлор минус"},
            {u"2H2 + O2 → 2H2O", u"екі аш екі + о екі тең екі аш екі о", u"екі аш екі қосу о екі тең екі аш екі о"},
            {u"N2 + 3H2 ⇄ 2NH3", u"эн екі + үш аш екі қайтымды тең екі эн аш үш",
                u"эн екі қосу үш аш екі қайтымды тең екі эн аш үш"},
            {u"CaCO3 → CaO + CO2↑", u"кальций цэ о үш тең кальций о + цэ о екі",
                u"кальций цэ о үш тең кальций о қосу цэ о екі"},
            {u"A ⇄ B", u"A қайтымды тең бор", u"A қайтымды тең бор"},
        },
        ZelmoraTtsScienceNormalizer::normalize);
}

// Single letters are read as variables only in a suitable setting, so loose Latin letters in prose
// are not disturbed. Numbers beside an operator stay digits in this pass and are put into words by
// the pipeline.
TEST(ZelmoraTtsScienceNormalizer, SymbolsOperatorsAndVariables)
{
    // "F = ma" reads F but leaves "ma", because a run of letters is not taken for a product; "F =
    // m·a" is read in full. Fractions name the denominator first, so "3/4" gives "төрттен үш",
    // while "1234/5", "3/4/5" and "2,5/3" are not treated as fractions. A minus is spoken at the
    // start, after an equals sign or after a bracket, but "a-5" keeps its hyphen. ">" becomes a
    // word between numbers and remains a sign between letters.
    expectRows(
        {
            {u"pH = 7", u"пэ аш тең 7", u"пэ аш тең жеті"},
            {u"Δt", u"дельта t", u"дельта t"},
            {u"Δx = 5", u"дельта икс тең 5", u"дельта икс тең бес"},
            {u"дельта x = 5", u"дельта икс тең 5", u"дельта икс тең бес"},
            {u"π ≈ 3,14", u"пи шамамен тең 3,14", u"пи шамамен тең үш бүтін жүзден он төрт"},
            {u"α-бөлшек", u"альфа -бөлшек", u"альфа -бөлшек"},
            {u"x ≤ 5", u"икс кіші немесе тең 5", u"икс кіші немесе тең бес"},
            {u"a ≠ b", u"a тең емес b", u"a тең емес b"},
            {u"5 ± 2", u"5 плюс-минус 2", u"бес плюс-минус екі"},
            {u"√2", u"түбір астында 2", u"түбір астында екі"},
            {u"a => b", u"а тең бэ", u"а тең бэ"},
            {u"F = m·a", u"эф тең эм көбейту а", u"эф тең эм көбейту а"},
            {u"F = ma", u"эф тең ma", u"эф тең ma"},
            {u"E = mc²", u"е тең mc²", u"е тең mc²"},
            {u"v = s/t", u"вэ тең эс бөлінген тэ", u"вэ тең эс бөлінген тэ"},
            {u"x2 + y2 = z2", u"икс екі + игрек екі тең зет екі", u"икс екі қосу игрек екі тең зет екі"},
            {u"x_1 = 5", u"икс бір тең 5", u"икс бір тең бес"},
            {u"v₀ = 0", u"вэ нөл тең 0", u"вэ нөл тең нөл"},
            {u"ақша/уақыт = 5", u"ақша бөлінген уақыт тең 5", u"ақша бөлінген уақыт тең бес"},
            {u"1. сөз, 2. сөз; x = y, z", u"1. сөз, 2. сөз; икс тең игрек, z",
                u"бірінші, сөз, екі . сөз; икс тең игрек, z"},
            {u"3/4", u"төрттен үш", u"төрттен үш"},
            {u"1/2 бөлігі", u"екіден бір бөлігі", u"екіден бір бөлігі"},
            {u"12/25", u"жиырма бестен он екі", u"жиырма бестен он екі"},
            {u"1234/5", u"1234/5", u"мың екі жүз отыз төрт / бес"},
            {u"3/4/5", u"3/4/5", u"үш / төрт / бес"},
            {u"2,5/3", u"2,5/3", u"екі бүтін оннан бес / үш"},
            {u"5 > 3", u"5 үлкен 3", u"бес үлкен үш"},
            {u"2 × 3", u"2 көбейту 3", u"екі көбейту үш"},
            {u"2·3", u"2 көбейту 3", u"екі көбейту үш"},
            {u"2 x 3", u"2 x 3", u"екі x үш"},
            {u"a-5", u"a-5", u"a- бес"},
            {u"a > b", u"а > бэ", u"а > бэ"},
            {u"-5", u"минус 5", u"минус бес"},
            {u"x = -5", u"икс тең минус 5", u"икс тең минус бес"},
            {u"(−3)", u"(минус 3)", u"минус үш"},
        },
        ZelmoraTtsScienceNormalizer::normalize);
}

// Known abbreviations get their full or customary reading, and others are spelled by letter names
// if they cannot be pronounced. An ending after a hyphen is glued to the last word: "ДНҚ-ның"
// gives "дэ эн қының".
TEST(ZelmoraTtsAbbreviations, KnownAbbreviationsAndSpelling)
{
    // Context matters as well as the letters: "ТВ көрдім" is spelled out, yet "ТВ" standing alone
    // is left, and so is "МГУ". "НАТО" can be said as a word and stays, and the five-letter
    // "АБВГД" stays too. "ҚР" is expanded even when all the words around it are capitals. Endings
    // are attached without adjusting them to the new word, as "жоғары оқу орныға" shows.
    expectRows(
        {
            {u"ДНҚ құрылымы", u"дэ эн қы құрылымы", u"дэ эн қы құрылымы"},
            {u"ДНҚ-ның құрылымы", u"дэ эн қының құрылымы", u"дэ эн қының құрылымы"},
            {u"иРНҚ мен тРНҚ", u"и эр эн қы мен тэ эр эн қы", u"и эр эн қы мен тэ эр эн қы"},
            {u"ҚР Президенті", u"Қазақстан Республикасы Президенті", u"Қазақстан Республикасы Президенті"},
            {u"ҚР-ның заңы", u"Қазақстан Республикасының заңы", u"Қазақстан Республикасының заңы"},
            {u"ҚРда", u"Қазақстан Республикасыда", u"Қазақстан Республикасыда"},
            {u"ЖОО-ға түсу", u"жоғары оқу орныға түсу", u"жоғары оқу орныға түсу"},
            {u"ГЭС-те", u"гэсте", u"гэсте"},
            {u"НАСА-ның", u"насаның", u"насаның"},
            {u"ҚазҰПУ", u"қаз ұ пэ у", u"қаз ұ пэ у"},
            {u"БҚО-да тұрады", u"бэ қы ода тұрады", u"бэ қы ода тұрады"},
            {u"ҚМДБ сөзі", u"қы эм дэ бэ сөзі", u"қы эм дэ бэ сөзі"},
            {u"США туралы", u"эс ша а туралы", u"эс ша а туралы"},
            {u"ТВ көрдім", u"тэ вэ көрдім", u"тэ вэ көрдім"},
            {u"НАТО туралы", u"НАТО туралы", u"НАТО туралы"},
            {u"ОПЕК туралы", u"ОПЕК туралы", u"ОПЕК туралы"},
            {u"АБВГД сөз", u"АБВГД сөз", u"АБВГД сөз"},
            {u"АБ сөз", u"АБ сөз", u"АБ сөз"},
            {u"ТВ", u"ТВ", u"ТВ"},
            {u"МГУ", u"МГУ", u"МГУ"},
            {u"СССР мен ТМД", u"СССР мен тэ мэ дэ", u"СССР мен тэ мэ дэ"},
            {u"ҚАЗАҚСТАН РЕСПУБЛИКАСЫ ҚР", u"ҚАЗАҚСТАН РЕСПУБЛИКАСЫ Қазақстан Республикасы",
                u"ҚАЗАҚСТАН РЕСПУБЛИКАСЫ Қазақстан Республикасы"},
        },
        ZelmoraTtsAbbreviations::expand);
}

TEST(ZelmoraTtsAbbreviations, UnreadableRunsAndSpelling)
{
    // A vowel alone does not make a run readable: "БҚО", "США" and "МГУ" each have one and are
    // still spelled. "МГУ" is unreadable here although `expand` leaves it untouched when it is the
    // whole text, so this check is not the only condition.
    for (const QString &run : {u"БҚО"_s, u"ҚМДБ"_s, u"США"_s, u"ТВ"_s, u"ЖШҚ"_s, u"МГУ"_s, u"ЪЬ"_s}) {
        SCOPED_TRACE(run.toStdString());
        EXPECT_TRUE(ZelmoraTtsAbbreviationsTesting::unreadable(run));
    }
    for (const QString &run : {u"НАТО"_s, u"ОПЕК"_s, u"АБ"_s, u"ОО"_s}) {
        SCOPED_TRACE(run.toStdString());
        EXPECT_FALSE(ZelmoraTtsAbbreviationsTesting::unreadable(run));
    }
    // Letters without a spoken name, such as the hard sign or a Latin letter, are only lowered and
    // keep their place in the spelling.
    EXPECT_EQ(ZelmoraTtsAbbreviations::spell(u"ЪЬ"_s), u"ъ ь"_s);
    EXPECT_EQ(ZelmoraTtsAbbreviations::spell(u"ҚR"_s), u"қы r"_s);
}

TEST(ZelmoraTtsScienceNormalizer, NumberWordsAndDigitFolding)
{
    // Both the ASCII hyphen and the true minus sign are accepted, and a blank may group the
    // thousands. Text that is not a complete number, such as "3,", comes back unchanged, so a
    // caller can pass any match.
    EXPECT_EQ(ZelmoraTtsScienceNormalizer::spokenNumber(u"-1,5"_s), u"минус бір бүтін оннан бес"_s);
    EXPECT_EQ(ZelmoraTtsScienceNormalizer::spokenNumber(u"−1,5"_s), u"минус бір бүтін оннан бес"_s);
    EXPECT_EQ(ZelmoraTtsScienceNormalizer::spokenNumber(u"1 000"_s), u"мың"_s);
    EXPECT_EQ(ZelmoraTtsScienceNormalizer::spokenNumber(u"сөз"_s), u"сөз"_s);
    EXPECT_EQ(ZelmoraTtsScienceNormalizer::spokenNumber(u"3,"_s), u"3,"_s);
    // Six decimals are still read as a fraction: the place is named first, "миллионнан", and then
    // the digits without their leading zeros, "бір".
    EXPECT_EQ(ZelmoraTtsScienceNormalizer::spokenNumber(u"0,000001"_s), u"нөл бүтін миллионнан бір"_s);
    // Only the last word takes the ending, and its sound picks the form: "бес" gives "-тен" and
    // "-ке", "миллион" gives "-нан" and "-ға". A word that is not a numeral is returned as it was.
    EXPECT_EQ(ZelmoraTtsScienceNormalizer::ablative(u"жиырма бес"_s), u"жиырма бестен"_s);
    EXPECT_EQ(ZelmoraTtsScienceNormalizer::dative(u"жиырма бес"_s), u"жиырма беске"_s);
    EXPECT_EQ(ZelmoraTtsScienceNormalizer::ablative(u"бір миллион"_s), u"бір миллионнан"_s);
    EXPECT_EQ(ZelmoraTtsScienceNormalizer::dative(u"бір миллион"_s), u"бір миллионға"_s);
    EXPECT_EQ(ZelmoraTtsScienceNormalizer::dative(u"сөз"_s), u"сөз"_s);
    EXPECT_EQ(ZelmoraTtsScienceNormalizer::spokenAmount(u"10⁻³"_s), u"онның минус үшінші дәрежесі"_s);
    // Raised and lowered digits and signs fold to ASCII one for one. The emoji takes two UTF-16
    // units and must come through whole, which guards against folding that damages surrogate
    // pairs.
    EXPECT_EQ(
        ZelmoraTtsScienceNormalizerTesting::plainDigits(u"⁰¹²³⁴⁵⁶⁷⁸⁹₀₁₂₃₄₅₆₇₈₉⁻⁺😀"_s), u"01234567890123456789-+😀"_s);
}

} // namespace
