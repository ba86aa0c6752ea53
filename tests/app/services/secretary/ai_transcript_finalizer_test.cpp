/*
 * Exercises the finalizer that turns a raw transcript into formatted lines with the help of a
 * model, a manifest and a rules file. Most tests swap the asset reader for one that serves bytes
 * from memory, counts the reads and notes the threads they run on. The loaded assets are cached
 * statically, so the cache and the hooks are shared between tests and must be reset around each
 * use. A load checks the model against the digest in the manifest, and a failed load leaves
 * nothing behind, so the next call reads again. The last test runs the shipped assets instead.
 */
#include "app/platform/files/asset_bundle.h"
#include "app/services/secretary/ai_transcript_finalizer.h"
#include "app/services/secretary/kazakh_transcript_model.h"
#include "app/services/secretary/offline_transcript_editor.h"
#include "app/utils/errors/format_error.h"
#include "tests/app/services/secretary/text_model_fixture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QMutex>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <map>

using namespace Qt::StringLiterals;

namespace {

// A model whose heads give no mark and no capital, so that the text shows the editor's work and the spelling.
QByteArray finalizerQuietModel()
{
    // Zero weights cancel whatever the text contributes, so each head's scores are just its
    // biases. In the punctuation head the first class wins by 9 to 0, in the casing head the first
    // wins by 0 to -9, for any input.
    TextModelFixture f;
    f.words = {u"кітап"_s};
    // The one known word is what the misspelt "кытап" can be corrected to in the formatting test.
    f.frequencies = {{"кітап", 5000}};
    f.tensors["punctuation.weight"] = std::vector<float>(8 * 48, 0);
    f.tensors["punctuation.bias"] = {9, 0, 0, 0, 0, 0, 0, 0};
    f.tensors["casing.weight"] = std::vector<float>(2 * 48, 0);
    f.tensors["casing.bias"] = {0, -9};
    f.tensors["context.weight"] = std::vector<float>(32 * 48, 0);
    f.tensors["context.bias"] = std::vector<float>(32, 0);
    return f.gzip();
}

// Builds a manifest that matches the given model bytes unless a parameter spoils it. The digest
// covers the compressed bytes, so it must be made anew whenever the model changes.
QByteArray finalizerManifestFor(const QByteArray &model, int version = 1, bool upperCase = false)
{
    // toHex() gives lower-case digits. Upper-casing them keeps the same digest value but changes
    // the text, which the finalizer refuses.
    QByteArray digest = QCryptographicHash::hash(model, QCryptographicHash::Sha256).toHex();
    if (upperCase)
        digest = digest.toUpper();
    // The extra "other" key shows that unknown manifest fields are tolerated, since formatting
    // succeeds with it present.
    return QByteArray(R"({"schemaVersion": )") + QByteArray::number(version) + R"(, "assetSha256": ")" + digest
        + R"(", "other": true})";
}

// The two rules chain: "алма ата" is first repaired to "алматы", whose casing entry then gives
// "Алматы".
const QByteArray kFinalizerRules = R"({"repairs": {"алма ата": "алматы"}, "casing": {"алматы": {"Алматы": 9}}})";

// Assets served from memory, with the reads counted and their threads checked.
class FinalizerAssets {
public:
    FinalizerAssets()
    {
        const QByteArray model = finalizerQuietModel();
        put(AiTranscriptFinalizer::kModelKey, model);
        put(AiTranscriptFinalizer::kManifestKey, finalizerManifestFor(model));
        put(AiTranscriptFinalizer::kRulesKey, kFinalizerRules);
        // An earlier test may have left loaded assets in the static cache. Without this the new
        // reader might not be asked at all.
        AiTranscriptFinalizer::forgetAssets();
        // Both hooks capture this object, so they must be taken out before it dies; the destructor
        // does that.
        AiTranscriptFinalizer::setAssetReader([this](const QString &key) { return read(key); });
        AiTranscriptFinalizer::setWorkerProbe([this] { noteThread(); });
    }
    ~FinalizerAssets()
    {
        // An empty function removes the hook and with it the pointer to this object. The cache is
        // emptied as well, so that the in-memory model does not serve a later test that wants the
        // shipped one.
        AiTranscriptFinalizer::setAssetReader({});
        AiTranscriptFinalizer::setWorkerProbe({});
        AiTranscriptFinalizer::forgetAssets();
    }

    // Passing nullopt makes the asset count as missing, and reading it then throws. A put does not
    // touch the finalizer's cache, so it takes effect at the next load.
    void put(const QString &key, std::optional<QByteArray> bytes)
    {
        QMutexLocker lock(&m_mutex);
        m_files[key] = std::move(bytes);
    }
    int reads(const QString &key)
    {
        QMutexLocker lock(&m_mutex);
        // A key that was never read is inserted here with a count of 0, hence no const on the
        // method.
        return m_reads[key];
    }
    bool allOffTheUiThread()
    {
        QMutexLocker lock(&m_mutex);
        // The count guards against an empty success: with no thread noted at all, "not on the UI
        // thread" would hold trivially.
        return m_threadsSeen > 0 && !m_onUiThread;
    }

private:
    QByteArray read(const QString &key)
    {
        // noteThread() takes the same mutex, and QMutex is not recursive by default, so it has to
        // run before the lock below or this thread would block itself.
        noteThread();
        QMutexLocker lock(&m_mutex);
        ++m_reads[key];
        // An unknown key is inserted as nullopt and so ends in the same missing-asset error as one
        // that was removed on purpose.
        const std::optional<QByteArray> &bytes = m_files[key];
        if (!bytes)
            throw AssetBundle::Error("missing asset: " + key.toStdString());
        return *bytes;
    }
    void noteThread()
    {
        QMutexLocker lock(&m_mutex);
        ++m_threadsSeen;
        // Once set, the flag stays set, so a single call on the application's thread is remembered
        // however many workers follow. It needs a living QCoreApplication.
        m_onUiThread = m_onUiThread || QThread::currentThread() == QCoreApplication::instance()->thread();
    }

    // Guards the fields below: workers read and count while the test thread replaces files and
    // asks for totals.
    QMutex m_mutex;
    std::map<QString, std::optional<QByteArray>> m_files;
    std::map<QString, int> m_reads;
    int m_threadsSeen = 0;
    bool m_onUiThread = false;
};

QString finalizerFormatNow(FakeClock &clock, const QString &text)
{
    // The shipped model runs on a pool thread: over 5 s in the sanitized build.
    RunTaskOptions patient;
    patient.quietLimit = std::chrono::seconds(30);
    return runTask(clock, AiTranscriptFinalizer::format(text), patient);
}

} // namespace

TEST(AiTranscriptFinalizer, BlankTextIsEmptyWithoutReadingAssets)
{
    FinalizerAssets assets;
    FakeClock clock;
    EXPECT_EQ(finalizerFormatNow(clock, u"  \n\t\n "_s), QString());
    EXPECT_EQ(assets.reads(AiTranscriptFinalizer::kModelKey), 0);
}

// Repairs, spelling across lines, then the editor's marks; empty lines stay, others are trimmed. The text work
// and the reads happen on workers.
TEST(AiTranscriptFinalizer, FormatsEveryLineOffTheUiThread)
{
    FinalizerAssets assets;
    FakeClock clock;
    // On the first line "алма ата" becomes "Алматы", "кытап" becomes "кітап", double spaces
    // shrink, and a full stop is added because the model offers no mark. The last line already
    // ends in "?" and keeps it.
    EXPECT_EQ(finalizerFormatNow(clock, u"  біз алма ата  қаласында кытап  алдық\n\n олар  келді?  "_s),
        u"Біз Алматы қаласында кітап алдық.\n\nОлар келді?"_s);
    EXPECT_TRUE(assets.allOffTheUiThread());
}

TEST(AiTranscriptFinalizer, ConcurrentFirstCallsReadEachAssetOnce)
{
    FinalizerAssets assets;
    FakeClock clock;
    // A QCoro::Task starts running when it is called, so both calls are under way before either
    // result is awaited and have to share one load.
    QCoro::Task<QString> first = AiTranscriptFinalizer::format(u"бір"_s);
    QCoro::Task<QString> second = AiTranscriptFinalizer::format(u"екі"_s);
    EXPECT_EQ(runTask(clock, std::move(first)), u"Бір."_s);
    EXPECT_EQ(runTask(clock, std::move(second)), u"Екі."_s);
    // This call comes after the load has finished and must be answered from the cache, leaving
    // each count at 1.
    EXPECT_EQ(finalizerFormatNow(clock, u"үш"_s), u"Үш."_s);
    for (const QString &key :
        {AiTranscriptFinalizer::kModelKey, AiTranscriptFinalizer::kManifestKey, AiTranscriptFinalizer::kRulesKey})
        EXPECT_EQ(assets.reads(key), 1) << key.toStdString();
}

TEST(AiTranscriptFinalizer, AFailedLoadIsForgottenAndARestoredAssetIsRead)
{
    FinalizerAssets assets;
    FakeClock clock;
    assets.put(AiTranscriptFinalizer::kRulesKey, std::nullopt);
    EXPECT_THROW(finalizerFormatNow(clock, u"сәлем"_s), AssetBundle::Error);
    assets.put(AiTranscriptFinalizer::kRulesKey, kFinalizerRules);
    EXPECT_EQ(finalizerFormatNow(clock, u"сәлем"_s), u"Сәлем."_s);
    // One read belongs to the failed load and one to the repeat. The model was fine the first
    // time, yet it is read again because a failure discards the load as a whole.
    EXPECT_EQ(assets.reads(AiTranscriptFinalizer::kModelKey), 2);
}

// One way to spoil a valid asset set. It runs after the fixture has emptied the cache, so the
// first load already sees the damage.
struct FinalizerCheckRow {
    const char *name;
    std::function<void(FinalizerAssets &)> damage;
};

class FinalizerChecks : public testing::TestWithParam<FinalizerCheckRow> { };

// Each refusal empties the cache, so the repaired asset is read by the next call.
TEST_P(FinalizerChecks, RefuseAModelThatIsNotTheOneTheManifestNames)
{
    FinalizerAssets assets;
    FakeClock clock;
    GetParam().damage(assets);
    try {
        finalizerFormatNow(clock, u"сәлем"_s);
        // Reached when no exception came. FAIL() also leaves the test, so the repair below is not
        // tried after a wrong success.
        FAIL() << "formatted";
    } catch (const FormatError &error) {
        EXPECT_STREQ(error.what(), "Мәтінді реттеу файлын қайта жүктеп көріңіз.");
    }
    // A row may have changed the model or the manifest, so both are put back as a matching pair.
    const QByteArray model = finalizerQuietModel();
    assets.put(AiTranscriptFinalizer::kModelKey, model);
    assets.put(AiTranscriptFinalizer::kManifestKey, finalizerManifestFor(model));
    EXPECT_EQ(finalizerFormatNow(clock, u"сәлем"_s), u"Сәлем."_s);
}

const FinalizerCheckRow kFinalizerCheckRows[] = {
    // Byte 4 is the gzip member's time stamp: the stream stays valid.
    {"OneChangedByte",
        [](FinalizerAssets &a) {
            QByteArray model = finalizerQuietModel();
            // The unpacked model is identical, so it would parse normally; just the digest over
            // the compressed bytes can tell the difference.
            model[4] = char(model[4] ^ 1);
            a.put(AiTranscriptFinalizer::kModelKey, model);
        }},
    {"UpperCaseDigest", [](FinalizerAssets &a) { a.put(AiTranscriptFinalizer::kManifestKey, finalizerManifestFor(finalizerQuietModel(), 1, true)); }},
    {"OtherSchemaVersion", [](FinalizerAssets &a) { a.put(AiTranscriptFinalizer::kManifestKey, finalizerManifestFor(finalizerQuietModel(), 2)); }},
    {"DigestNotAText",
        [](FinalizerAssets &a) { a.put(AiTranscriptFinalizer::kManifestKey, R"({"schemaVersion": 1, "assetSha256": 5})"); }},
};

// The row name becomes part of the test name, so names must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Rows, FinalizerChecks, testing::ValuesIn(kFinalizerCheckRows),
    [](const testing::TestParamInfo<FinalizerCheckRow> &info) { return std::string(info.param.name); });

TEST(AiTranscriptFinalizer, ParseAndModelErrorsReachTheCaller)
{
    FinalizerAssets assets;
    FakeClock clock;
    // Valid JSON but an array, so looking up a field by name raises a type error, which is passed
    // on without being turned into a FormatError.
    assets.put(AiTranscriptFinalizer::kManifestKey, "[1]");
    EXPECT_THROW(finalizerFormatNow(clock, u"сәлем"_s), ordered_json::type_error);
    // The manifest is mended before the rules are broken, so that one asset at a time can be the
    // cause.
    assets.put(AiTranscriptFinalizer::kManifestKey, finalizerManifestFor(finalizerQuietModel()));
    assets.put(AiTranscriptFinalizer::kRulesKey, "{");
    EXPECT_THROW(finalizerFormatNow(clock, u"сәлем"_s), ordered_json::parse_error);
    TextModelFixture old;
    // The digest below is computed from this very model, so the manifest check passes and the
    // refusal comes from the schema version in the model's own header.
    old.editHeader = [](ordered_json &h) { h["schemaVersion"] = 2; };
    const QByteArray model = old.gzip();
    assets.put(AiTranscriptFinalizer::kRulesKey, kFinalizerRules);
    assets.put(AiTranscriptFinalizer::kModelKey, model);
    assets.put(AiTranscriptFinalizer::kManifestKey, finalizerManifestFor(model));
    EXPECT_THROW(finalizerFormatNow(clock, u"сәлем"_s), FormatError);
}

// The shipped assets as the application reads them from its bundle folder.
TEST(AiTranscriptFinalizer, ShippedAssetsFormatATranscript)
{
    // No in-memory reader is installed here, so an emptied cache makes the finalizer load through
    // its default reader.
    AiTranscriptFinalizer::forgetAssets();
    FakeClock clock;
    const QString formatted = finalizerFormatNow(clock, u"алма ата қаласында тұрамын\nсен қайда барасың"_s);
    const QStringList lines = formatted.split(u'\n');
    ASSERT_EQ(lines.size(), 2);
    // Only the start of each line is fixed. Which mark ends it is the shipped model's choice, so
    // the last line is merely required to end in one of three.
    EXPECT_TRUE(lines[0].startsWith(u"Алматы қаласында тұрамын"_s)) << formatted.toStdString();
    EXPECT_TRUE(lines[1].startsWith(u"Сен"_s)) << formatted.toStdString();
    EXPECT_TRUE(QStringView(u".?!").contains(lines[1].back())) << formatted.toStdString();
    AiTranscriptFinalizer::forgetAssets();
}
