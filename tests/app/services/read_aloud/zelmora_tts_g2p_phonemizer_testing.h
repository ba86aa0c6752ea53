#pragma once

#include "app/services/read_aloud/zelmora_tts_g2p.h"
#include "app/services/read_aloud/zelmora_tts_symbols.h"

#include <QByteArray>
#include <QStringList>

// Reaches the phonemizer's private letter-to-sound steps and renders units as the readable "b ɑ* r" form.
struct ZelmoraTtsG2pPhonemizerTesting {
    using Units = ZelmoraTtsG2p::Units;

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
            const bool starred = i > 0 && result.stress()[i] == 1;
            out << ZelmoraTtsSymbols::kSymbols[id].toString() + (starred ? QStringLiteral("*") : QString());
        }
        return out.join(u' ');
    }

    static QString kazakh(const QString &word) { return render(ZelmoraTtsG2p::kazakhNativeUnits(word)); }
    static QString kazakhUnstressed(const QString &word)
    {
        return render(ZelmoraTtsG2p::kazakhNativeUnits(word, ZelmoraTtsG2p::KazakhStress::Unstressed));
    }
    static std::pair<QString, QString> splitSuffix(const QString &word)
    {
        return ZelmoraTtsG2p::splitHyphenKazakhSuffix(word);
    }
    static bool looksRussian(const QString &word) { return ZelmoraTtsG2p::looksRussian(word); }
    static QString russian(const QString &word) { return render(ZelmoraTtsG2p::russianUnits(word)); }
    static QString english(const QString &run) { return render(ZelmoraTtsG2p::englishUnits(run)); }
    static bool spelled(const QString &run) { return ZelmoraTtsG2p::shouldSpellAsEnglishAcronym(run); }
    static QString decode(const QString &code) { return render(ZelmoraTtsG2p::decodeEnglishLexiconCode(code)); }
    static std::optional<QString> lookup(const QString &word) { return ZelmoraTtsG2p::lookupEnglishLexiconCode(word); }
    static void forgetLexicon() { ZelmoraTtsG2p::forgetEnglishLexicon(); }
    static bool isListMarker(const QString &piece) { return ZelmoraTtsG2p::isStandaloneListMarker(piece); }
    static QString finished(const QString &text) { return ZelmoraTtsG2p::ensureFinishedPunctuation(text); }
};

// A gzip stream of the text, as the lexicon asset is stored.
QByteArray gzipForTest(const QByteArray &text);
