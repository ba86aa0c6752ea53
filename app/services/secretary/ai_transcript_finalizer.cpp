/*
 * Formats a transcript on a worker thread from three assets cached on the UI thread. format()
 * fills the cache if needed, copies the cached set together with the text into one message, and
 * hands that to _formatOfflineTranscript, which checks the model's digest before it builds the
 * model. The test hooks are shared between threads and sit behind a mutex; the cache has no lock,
 * so format() and forgetAssets() belong on the UI thread.
 */
#include "app/services/secretary/ai_transcript_finalizer.h"

#include "app/platform/files/asset_bundle.h"
#include "app/services/secretary/kazakh_transcript_model.h"
#include "app/services/secretary/offline_transcript_editor.h"
#include "app/utils/async/single_flight.h"
#include "app/utils/errors/format_error.h"
#include "app/utils/json/json.h"
#include "app/utils/text/content_text.h"
#include "engine/thread_hand_off.h"

#include <QCryptographicHash>
#include <QMutex>
#include <optional>

using namespace Qt::StringLiterals;

const QString AiTranscriptFinalizer::kModelKey = u"assets/runtime/secretary_text_model.gz"_s;
const QString AiTranscriptFinalizer::kManifestKey = u"assets/runtime/secretary_text_model.json"_s;
const QString AiTranscriptFinalizer::kRulesKey = u"assets/runtime/secretary_text_rules.json"_s;

namespace {

// The read assets; UI thread only. While the first read runs, callers share it through the flight.
std::optional<AiTranscriptFinalizer::AssetSet> finalizerCachedAssets;
SingleFlight<> &finalizerAssetLoad()
{
    static SingleFlight<> flight;
    return flight;
}

// Set by tests before any call; read on the workers.
QMutex finalizerHooksMutex;
AiTranscriptFinalizer::AssetReader finalizerAssetReader;
std::function<void()> finalizerWorkerProbe;

AiTranscriptFinalizer::AssetReader finalizerReader()
{
    // The hook is returned as a copy, so the lock is released before the reader runs and slow
    // reads do not hold it.
    QMutexLocker lock(&finalizerHooksMutex);
    if (finalizerAssetReader)
        return finalizerAssetReader;
    return [bundle = AssetBundle::root()](const QString &key) { return bundle.load(key); };
}

// A final mark of the line's own, followed only by closing marks and white space.
bool finalizerEndsWithFinalMark(const QString &line)
{
    // Walks back over closers and white space to the last character that counts: "«Келді.» " stops
    // at the full stop and gives true.
    qsizetype i = line.size();
    while (i > 0) {
        const QChar c = line[i - 1];
        if (c.isSpace() || c == u'»' || c == u'”' || c == u'’' || c == u'"' || c == u')' || c == u']' || c == u'}')
            --i;
        else
            break;
    }
    // The line was empty or held nothing but closers and white space.
    if (i == 0)
        return false;
    const QChar c = line[i - 1];
    return c == u'.' || c == u'!' || c == u'?' || c == u'؟' || c == u'…';
}

} // namespace

void AiTranscriptFinalizer::setAssetReader(AssetReader reader)
{
    QMutexLocker lock(&finalizerHooksMutex);
    finalizerAssetReader = std::move(reader);
}

void AiTranscriptFinalizer::forgetAssets()
{
    finalizerCachedAssets.reset();
}

void AiTranscriptFinalizer::setWorkerProbe(std::function<void()> probe)
{
    QMutexLocker lock(&finalizerHooksMutex);
    finalizerWorkerProbe = std::move(probe);
}

QCoro::Task<QString> AiTranscriptFinalizer::format(QString text)
{
    if (contentText::isBlank(text))
        co_return QString();
    try {
        // Concurrent first calls share one read. Tasks are made in statements of their own: g++ 12 may destroy a
        // temporary argument of a coroutine called inside a co_await expression twice.
        while (!finalizerCachedAssets) {
            // The loop tests the cache again after the wait, because another call's failure may
            // have emptied it before this one resumes; with a plain if, the dereference below
            // could meet an empty optional.
            QCoro::Task<> pending = finalizerAssetLoad().run([] { return _fill(); });
            co_await pending;
        }
        // A copy, so that a reset of the cache while the worker runs cannot touch its data. Qt's
        // implicit sharing keeps it cheap: the model's bytes are not duplicated.
        AssetSet message = *finalizerCachedAssets;
        message.text = std::move(text);
        QCoro::Task<QString> work
            = threadHandOff::run([message = std::move(message)] { return _formatOfflineTranscript(message); });
        co_return co_await work;
    } catch (...) {
        // Failures unrelated to the files empty the cache too; the price is one more read on the
        // next call.
        finalizerCachedAssets.reset();
        throw;
    }
}

QCoro::Task<> AiTranscriptFinalizer::_fill()
{
    QCoro::Task<AssetSet> read = _load();
    AssetSet loaded = co_await read;
    // Assigned only once all three reads have succeeded, so the cache never holds a partial set.
    finalizerCachedAssets = std::move(loaded);
}

QCoro::Task<AiTranscriptFinalizer::AssetSet> AiTranscriptFinalizer::_load()
{
    // The capture is evaluated by the caller, so the reader is chosen before the job starts and a
    // hook changed later does not affect this load.
    return threadHandOff::run([reader = finalizerReader()] {
        AssetSet assets;
        assets.model = reader(kModelKey);
        assets.manifest = QString::fromUtf8(reader(kManifestKey));
        assets.rules = QString::fromUtf8(reader(kRulesKey));
        return assets;
    });
}

QString AiTranscriptFinalizer::_formatOfflineTranscript(const AssetSet &message)
{
    {
        // The block ends the lock before the long work starts. The probe itself runs under it, so
        // it must not call setWorkerProbe or setAssetReader: this mutex is not recursive and would
        // deadlock.
        QMutexLocker lock(&finalizerHooksMutex);
        if (finalizerWorkerProbe)
            finalizerWorkerProbe();
    }
    const ordered_json manifest = ordered_json::parse(message.manifest.toStdString());
    // Without this test, find() would return end() for an array and the digest check below would
    // report the failure as a FormatError instead.
    if (!manifest.is_object())
        throw ordered_json::type_error::create(302, "text model manifest is not an object", &manifest);
    // Taken over the compressed bytes as read, not the unpacked model. toHex() writes lower case,
    // so the manifest's digest must be lower case too.
    const QByteArray digest = QCryptographicHash::hash(message.model, QCryptographicHash::Sha256).toHex();
    const auto version = manifest.find("schemaVersion");
    const auto expected = manifest.find("assetSha256");
    // Each end() test stands before the dereference it protects. The version must be the number 1;
    // the string "1" is refused.
    if (version == manifest.end() || *version != 1 || expected == manifest.end() || !expected->is_string()
        || expected->get<std::string>() != digest.toStdString()) {
        throw FormatError("Мәтінді реттеу файлын қайта жүктеп көріңіз.");
    }
    const ordered_json rules = ordered_json::parse(message.rules.toStdString());
    if (!rules.is_object())
        throw ordered_json::type_error::create(302, "text rules are not an object", &rules);
    const OfflineTranscriptEditor editor = OfflineTranscriptEditor::fromJson(rules);
    const KazakhTranscriptModel model = KazakhTranscriptModel::fromGzip(message.model);
    return formatKazakhTranscript(model, editor, message.text);
}

QString formatKazakhTranscript(
    const KazakhTranscriptModel &model, const OfflineTranscriptEditor &editor, const QString &text)
{
    const QString corrected = model.correctSpelling(editor.repairSpelling(text));
    // Empty parts are kept, so "a\n\nb" makes three lines and the blank one holds its place when
    // they are joined again.
    QStringList lines = corrected.split(u'\n');
    for (QString &line : lines) {
        // Read before any pass rewrites the line, so it reflects the ending the line came with.
        // "Ол келді." makes the model's flag false, "Ол келді" makes it true.
        const bool ownEnd = finalizerEndsWithFinalMark(line);
        // Evaluated from the inside out, which gives the rules the last word over what the model
        // wrote.
        line = editor.format(model.format(editor.format(line), !ownEnd));
    }
    return lines.join(u'\n');
}
