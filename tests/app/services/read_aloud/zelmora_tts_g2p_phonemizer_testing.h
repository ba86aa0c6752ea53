/*
 * Gives the tests short static calls into the separate letter-to-sound steps and turns their
 * results into text that can be compared by eye. Both render overloads look ids up in
 * ZelmoraTtsSymbols::kSymbols and put * after a stressed phoneme. The struct holds no data itself,
 * but lookup and english depend on the static lexicon, which forgetLexicon clears.
 */
#pragma once

#include "app/services/read_aloud/zelmora_tts_chunk_splitter.h"
#include "app/services/read_aloud/zelmora_tts_english_letters.h"
#include "app/services/read_aloud/zelmora_tts_kazakh_letters.h"
#include "app/services/read_aloud/zelmora_tts_lexicon_lookup.h"
#include "app/services/read_aloud/zelmora_tts_phonemized.h"
#include "app/services/read_aloud/zelmora_tts_punctuation.h"
#include "app/services/read_aloud/zelmora_tts_russian_letters.h"
#include "app/services/read_aloud/zelmora_tts_symbols.h"

#include <QByteArray>
#include <QStringList>

// Calls the letter-to-sound steps one by one and renders units as the readable "b ɑ* r" form.
struct ZelmoraTtsG2pPhonemizerTesting {
    using Units = ZelmoraTtsPhonemeUnits;

    // Ids index the symbol table directly, so they must be valid table ids. A unit for ɑ with code
    // 1 is shown as ɑ*.
    static QString render(const Units &units)
    {
        QStringList out;
        for (const auto &unit : units)
            out << ZelmoraTtsSymbols::kSymbols[unit.id].toString() + (unit.code == 1 ? QStringLiteral("*") : QString());
        return out.join(u' ');
    }

    // Every token of a result, a stressed phoneme marked with *, the code of <bos> left out.
    static QString render(const ZelmoraTtsPhonemized &result)
    {
        QStringList out;
        for (qsizetype i = 0; i < result.length(); ++i) {
            const int id = result.tokenIds()[i];
            // Slot 0 holds the utterance code, and a code of 1 there would otherwise look like a
            // stress.
            const bool starred = i > 0 && result.stress()[i] == 1;
            out << ZelmoraTtsSymbols::kSymbols[id].toString() + (starred ? QStringLiteral("*") : QString());
        }
        return out.join(u' ');
    }

    static QString kazakh(const QString &word) { return render(ZelmoraTtsKazakhLetters::wordUnits(word)); }
    static QString kazakhUnstressed(const QString &word)
    {
        return render(ZelmoraTtsKazakhLetters::wordUnits(word, ZelmoraTtsKazakhLetters::Stress::Unstressed));
    }
    static std::pair<QString, QString> splitSuffix(const QString &word)
    {
        return ZelmoraTtsKazakhLetters::splitHyphenSuffix(word);
    }
    static bool looksRussian(const QString &word) { return ZelmoraTtsRussianLetters::looksRussian(word); }
    static QString russian(const QString &word) { return render(ZelmoraTtsRussianLetters::wordUnits(word)); }
    // The result depends on the loaded lexicon: walk gives w ɔ* k with the entry w!3k, but w æ* l
    // k by the letter rules.
    static QString english(const QString &run) { return render(ZelmoraTtsEnglishLetters::runUnits(run)); }
    static bool spelled(const QString &run) { return ZelmoraTtsEnglishLetters::shouldSpellAsAcronym(run); }
    // Takes a raw code such as k!2m2nd, not a word, so code shapes absent from the test list can
    // be tried too.
    static QString decode(const QString &code) { return render(ZelmoraTtsLexiconLookup::decodeCode(code)); }
    static std::optional<QString> lookup(const QString &word) { return ZelmoraTtsLexiconLookup::lookupCode(word); }
    // Call this before expecting letter-rule results or before loading from other assets, since a
    // loaded table outlives the test that loaded it.
    static void forgetLexicon() { ZelmoraTtsLexiconLookup::forget(); }
    static bool isListMarker(const QString &piece) { return ZelmoraTtsChunkSplitter::isStandaloneListMarker(piece); }
    static QString finished(const QString &text) { return ZelmoraTtsPunctuation::ensureFinishedPunctuation(text); }
};

// A gzip stream of the text, as the lexicon asset is stored.
QByteArray gzipForTest(const QByteArray &text);
