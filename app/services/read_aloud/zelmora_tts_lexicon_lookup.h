#pragma once

#include "app/services/read_aloud/zelmora_tts_phoneme_unit.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <optional>
#include <qcoro/qcorotask.h>

// The English pronunciation lexicon of read-aloud: the compact table read in place when the bundle has it, else the
// word<TAB>code lines of the gzip asset; inflections and compounds are derived from the words it lists. Loaded once
// on the UI thread, then read from any thread.
namespace ZelmoraTtsLexiconLookup {

// Completes once the lexicon is present: loaded from the application's assets, or empty when the asset is missing
// or broken. Concurrent callers share one load.
QCoro::Task<> ensureLoaded();
// Replaces the lexicon with the word<TAB>code lines of a gzip stream; throws FormatError on bad gzip or UTF-8.
void loadFromGzipBytes(QByteArrayView bytes);
// Back to no lexicon at all, as before the first load.
void forget();

// The pronunciation code of a lower-case word, its inflection or its compound; nothing when none is listed.
std::optional<QString> lookupCode(const QString &lowerWord);
// A pronunciation code as units, the vowel after "!" stressed.
ZelmoraTtsPhonemeUnits decodeCode(QStringView code);

} // namespace ZelmoraTtsLexiconLookup
