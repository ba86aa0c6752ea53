/*
 * Checks the spelling rules that work without lexicon or network, in both directions between the
 * Arabic-based Zaze script and Cyrillic. One group of tests covers transliteration each way.
 * Another covers the skeleton, a folded form of a Zaze word against which Cyrillic candidates are
 * compared. The rest cover the vowel and letter classes.
 */
#include "app/services/zaze_to_cyrillic/zaze2kz_letter_rules.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Rules = Zaze2KzLetterRules;

TEST(Zaze2KzLetterRules, DeterministicTransliteration)
{
    // Vowels written alike take their quality from the nearest deciding consonant: in كوقو the
    // first follows ك and becomes ө, the second follows ق and becomes о. At equal distance the
    // consonant before the vowel wins, so كوق gives көқ and قوك gives қок. A leading hamza fronts
    // the first alef and leaves the second, as in әта.
    const struct {
        const char *name;
        QString zaze;
        QString cyrillic;
    } rows[] = {
        {"hamzaYehAlefWord", u"ءيا"_s, u"иә"_s},
        {"yehAlefWithoutHamza", u"يا"_s, u"я"_s},
        {"ayevEnding", u"ايەۆ"_s, u"аев"_s},
        {"surnameAyevEnding", u"ماماەۆ"_s, u"мамаев"_s},
        {"firstAlefOfHamzaWordOnly", u"ءاتا"_s, u"әта"_s},
        {"backWord", u"قازاق"_s, u"қазақ"_s},
        {"frontByKaf", u"كىتاپ"_s, u"кітап"_s},
        {"hamzaCarryingLetters", u"ٶنەر"_s, u"өнер"_s},
        {"nearestConsonantDecides", u"كوقو"_s, u"көқо"_s},
        {"beforeWinsAtEqualDistance", u"كوق"_s, u"көқ"_s},
        {"backBeforeWins", u"قوك"_s, u"қок"_s},
        {"tsBeforeYeh", u"تسيفر"_s, u"цифр"_s},
        {"yehWaw", u"يۋ"_s, u"ю"_s},
        {"yehAfterVowelIsGlide", u"اي"_s, u"ай"_s},
        {"yehBeforeVowelInside", u"بيا"_s, u"бя"_s},
        {"yehBetweenConsonants", u"بير"_s, u"бир"_s},
        {"unknownCharactersCopied", u"ب1x"_s, u"б1x"_s},
        {"hamzaAlone", u"ء"_s, QString()},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Rules::deterministicZazeToKz(row.zaze), row.cyrillic);
    }
}

TEST(Zaze2KzLetterRules, SkeletonFoldsVariants)
{
    // The hamza is dropped before runs of yeh are shortened, so بيءي also ends in a single yeh.
    // Here ه folds to ھ, whereas the pre-normaliser turns it into ە.
    const struct {
        const char *name;
        QString word;
        QString skeleton;
    } rows[] = {
        {"plainWordUnchanged", u"قازاق"_s, u"قازاق"_s},
        {"hamzaDropped", u"ءبىر"_s, u"بىر"_s},
        {"hamzaLettersPlain", u"ٵٶٷٸ"_s, u"اوۇى"_s},
        {"arabicVariants", u"غهک"_s, u"عھك"_s},
        {"yehRunOne", u"بييي"_s, u"بي"_s},
        {"yehRunBrokenByHamza", u"بيءي"_s, u"بي"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Rules::normalizeZazeSkeleton(row.word), row.skeleton);
    }
}

TEST(Zaze2KzLetterRules, CyrillicToZazeSpelling)
{
    // With simplify set, тый loses its ы and gives تي; without it the ى stays. Capitals pass
    // through unconverted, so text has to be lowercased before this call.
    const struct {
        const char *name;
        QString cyrillic;
        bool simplify;
        QString zaze;
    } rows[] = {
        {"letters", u"кітап"_s, true, u"كىتاپ"_s},
        {"tyiSimplified", u"тый"_s, true, u"تي"_s},
        {"tyiKept", u"тый"_s, false, u"تىي"_s},
        {"syiSimplified", u"сый"_s, true, u"سي"_s},
        {"iyaBecomesYa", u"кия"_s, true, u"كيا"_s},
        {"digraphs", u"цюё"_s, true, u"تسيۋيو"_s},
        {"signsDropped", u"альъ"_s, true, u"ال"_s},
        {"capitalsCopied", u"Ал"_s, true, u"Аل"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Rules::kzSegmentToZaze(row.cyrillic, row.simplify), row.zaze);
    }
}

TEST(Zaze2KzLetterRules, CandidateSkeletonCompatibility)
{
    // One Cyrillic word may match several spellings: тый fits both تي and تىي. The exceptions are
    // narrow, since ح may stand for қ in қауіп but not in қазақ.
    const struct {
        const char *name;
        QString zaze;
        QString candidate;
        bool compatible;
    } rows[] = {
        {"sameLetters", u"كىتاپ"_s, u"кітап"_s, true},
        {"otherVowel", u"كىتاپ"_s, u"китап"_s, false},
        {"tyiAsTi", u"تي"_s, u"тый"_s, true},
        {"tiAsTi", u"تي"_s, u"ти"_s, true},
        {"tyiWritten", u"تىي"_s, u"тый"_s, true},
        {"ayevSpelling", u"مامايەۆ"_s, u"мамаев"_s, true},
        {"tsAsS", u"سيرك"_s, u"цирк"_s, true},
        {"qauipStem", u"قاۋپ"_s, u"қауіп"_s, true},
        {"qauipWithKh", u"حاۋىپ"_s, u"қауіп"_s, true},
        {"khOnlyForQauip", u"حازاق"_s, u"қазақ"_s, false},
        {"hamzaWordFolds", u"ءبىر"_s, u"бір"_s, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The first argument must already be a skeleton; the Cyrillic candidate is passed as it
        // is.
        EXPECT_EQ(Rules::isCandidateSkeletonCompatible(Rules::normalizeZazeSkeleton(row.zaze), row.candidate),
            row.compatible);
    }
}

TEST(Zaze2KzLetterRules, CyrillicVowelClasses)
{
    // The two answers can differ. кітап has a front vowel, but its last syllable has а; ск has no
    // vowel, yet к makes it front.
    const struct {
        const char *word;
        bool hasFront;
        bool lastSyllableFront;
    } rows[] = {
        {"кітап", true, false}, {"мектеп", true, true}, {"қазақ", false, false},
        {"ск", false, true}, // no vowel: к or г decides
        {"бр", false, false}, {"пь", false, true}, {"иу", false, false}, // и and у count as neither
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.word);
        const QString word = QString::fromUtf8(row.word);
        EXPECT_EQ(Rules::hasFrontVowel(word), row.hasFront);
        EXPECT_EQ(Rules::isWordLastSyllableFront(word), row.lastSyllableFront);
    }
}

TEST(Zaze2KzLetterRules, LetterClasses)
{
    for (const QChar c : u"ءابپتجچحدرزسشعغفقكکگڭلمنھهوۇۋۆىيەٵٶٷٸ"_s)
        EXPECT_TRUE(Rules::isZazeLetter(c.unicode())) << int(c.unicode());
    // The last three are the Arabic comma, the tatweel and an Arabic-Indic digit: characters of
    // the Arabic block that are still not word letters.
    for (const char16_t c : {u'a', u'к', u'1', u'\u060C', u'\u0640', u'\u0660'})
        EXPECT_FALSE(Rules::isZazeLetter(c)) << int(c);
    EXPECT_TRUE(Rules::hasExplicitZazeFrontMarker(u"بٸر"));
    // The word reads as кітап, but its frontness comes from ك, which does not count as an explicit
    // marker.
    EXPECT_FALSE(Rules::hasExplicitZazeFrontMarker(u"كىتاپ"));
}
