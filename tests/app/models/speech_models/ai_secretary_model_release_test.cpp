#include "app/models/speech_models/ai_secretary_installed_model.h"
#include "app/models/speech_models/model_record_type_error.h"
#include "tests/support/qstring_printer.h"

#include <QUrl>
#include <functional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

ordered_json validRelease()
{
    return ordered_json::parse(R"({
        "id": "0123456789abcdef0123456789abcdef",
        "name": "Vospel ASR",
        "version": "1.4.0",
        "platform": "macos",
        "runtimeId": "vospel-asr-v1",
        "downloadUrl": "https://cdn.zelmora.kz/models/asr.vspl",
        "sizeBytes": 1000,
        "sha256": "ABCDEF0123456789abcdef0123456789abcdef0123456789abcdef0123456789",
        "sourceFingerprint": " 00112233445566778899AABBCCDDEEFF00112233445566778899aabbccddeeff ",
        "unknown": true
    })");
}

bool refused(const ordered_json &map)
{
    try {
        AiSecretaryModelRelease::fromJson(map);
    } catch (const FormatError &) {
        return true;
    }
    return false;
}

} // namespace

TEST(AiSecretaryModelRelease, ReadsAndWritesItsJsonForm)
{
    const AiSecretaryModelRelease release = AiSecretaryModelRelease::fromJson(validRelease());
    EXPECT_EQ(release.sha256, u"abcdef0123456789abcdef0123456789abcdef0123456789abcdef0123456789"_s);
    EXPECT_EQ(release.sourceFingerprint, u"00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff"_s);
    EXPECT_TRUE(release.matchesPlatform());
    // Keys in their order, sizeBytes an integer, unknown keys gone.
    EXPECT_EQ(json::compact(release.toJson()),
        R"({"id":"0123456789abcdef0123456789abcdef","name":"Vospel ASR","version":"1.4.0","platform":"macos",)"
        R"("runtimeId":"vospel-asr-v1","downloadUrl":"https://cdn.zelmora.kz/models/asr.vspl","sizeBytes":1000,)"
        R"("sha256":"abcdef0123456789abcdef0123456789abcdef0123456789abcdef0123456789",)"
        R"("sourceFingerprint":"00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff"})");
    EXPECT_EQ(AiSecretaryModelRelease::fromJson(release.toJson()), release);

    ordered_json oddFingerprint = validRelease();
    oddFingerprint["sourceFingerprint"] = "not hex";
    EXPECT_FALSE(AiSecretaryModelRelease::fromJson(oddFingerprint).sourceFingerprint.has_value());
    EXPECT_FALSE(AiSecretaryModelRelease::fromJson(oddFingerprint).toJson().contains("sourceFingerprint"));
}

TEST(AiSecretaryModelRelease, RefusesEveryBrokenRule)
{
    const struct {
        const char *name;
        std::function<void(ordered_json &)> edit;
    } rows[] = {
        {"id33", [](ordered_json &m) { m["id"] = "0123456789abcdef0123456789abcdef0"; }},
        {"idUpperCase", [](ordered_json &m) { m["id"] = "0123456789ABCDEF0123456789ABCDEF"; }},
        {"idMissing", [](ordered_json &m) { m.erase("id"); }},
        {"name81", [](ordered_json &m) { m["name"] = std::string(81, 'n'); }},
        {"nameBlank", [](ordered_json &m) { m["name"] = " \t "; }},
        {"nameMissing", [](ordered_json &m) { m.erase("name"); }},
        {"versionSpace", [](ordered_json &m) { m["version"] = "1.0 beta"; }},
        {"version81", [](ordered_json &m) { m["version"] = "1" + std::string(80, '0'); }},
        {"platformMacOS", [](ordered_json &m) { m["platform"] = "MacOS"; }},
        {"platformUnknown", [](ordered_json &m) { m["platform"] = "beos"; }},
        {"runtimeUpperCase", [](ordered_json &m) { m["runtimeId"] = "Vospel-asr-v1"; }},
        {"sizeReal", [](ordered_json &m) { m["sizeBytes"] = 1000.0; }},
        {"sizeText", [](ordered_json &m) { m["sizeBytes"] = "1000"; }},
        {"sizeZero", [](ordered_json &m) { m["sizeBytes"] = 0; }},
        {"sizeNegative", [](ordered_json &m) { m["sizeBytes"] = -1; }},
        {"sizeOver32GiB", [](ordered_json &m) { m["sizeBytes"] = 34359738369; }},
        {"sizeHugeUnsigned", [](ordered_json &m) { m["sizeBytes"] = 18446744073709551615ULL; }},
        {"sha63", [](ordered_json &m) { m["sha256"] = std::string(63, 'a'); }},
        {"urlMissing", [](ordered_json &m) { m.erase("downloadUrl"); }},
        {"urlHttp", [](ordered_json &m) { m["downloadUrl"] = "http://cdn.zelmora.kz/a.vspl"; }},
        {"urlPrivate", [](ordered_json &m) { m["downloadUrl"] = "https://192.168.1.1/a.vspl"; }},
        {"notObject", [](ordered_json &m) { m = ordered_json::array(); }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ordered_json map = validRelease();
        row.edit(map);
        EXPECT_TRUE(refused(map));
    }
    const AiSecretaryModelRelease largest = AiSecretaryModelRelease::fromJson([] {
        ordered_json map = validRelease();
        map["sizeBytes"] = 34359738368;
        return map;
    }());
    EXPECT_EQ(largest.sizeBytes, 34359738368);
}

TEST(AiSecretaryModelRelease, IdentifyingMembersMustBeStrings)
{
    for (const char *key : {"id", "name", "version", "platform", "runtimeId"}) {
        SCOPED_TRACE(key);
        ordered_json map = validRelease();
        map[key] = 1234;
        EXPECT_THROW(AiSecretaryModelRelease::fromJson(map), ModelRecordTypeError);
    }
}

TEST(AiSecretaryModelRelease, AcceptsOnlyPublicHttpsDownloadAddresses)
{
    const struct {
        const char *url;
        bool safe;
    } rows[] = {
        {"https://cdn.zelmora.kz/models/a.vspl", true},
        {"https://203.0.113.7/a.vspl", true},
        {"https://cdn.zelmora.kz:8443/a.vspl", true},
        {"https://10.1.2.3/a.vspl", false},
        {"https://172.20.0.1/a.vspl", false},
        {"https://172.32.0.1/a.vspl", true},
        {"https://192.168.1.1/a.vspl", false},
        {"https://169.254.0.9/a.vspl", false},
        {"https://127.0.0.1/a.vspl", false},
        {"https://0.1.2.3/a.vspl", false},
        {"https://224.0.0.1/a.vspl", false},
        {"https://models/a.vspl", false},
        {"https://printer.local/a.vspl", false},
        {"https://app.localhost/a.vspl", false},
        {"https://localhost/a.vspl", false},
        {"https://[2001:db8::1]/a.vspl", false},
        {"https://cdn.zelmora.kz/a.vspl?token=1", false},
        {"https://cdn.zelmora.kz/a.vspl?", false},
        {"https://cdn.zelmora.kz/a.vspl#part", false},
        {"https://user:secret@cdn.zelmora.kz/a.vspl", false},
        {"http://cdn.zelmora.kz/a.vspl", false},
        {"ftp://cdn.zelmora.kz/a.vspl", false},
        {"file:///etc/passwd", false},
        {"", false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.url);
        EXPECT_EQ(AiSecretaryModelRelease::isSafeDownloadUrl(QUrl(QString::fromUtf8(row.url))), row.safe);
    }
}

TEST(AiSecretaryModelRelease, ComparesArchivesAndPackages)
{
    const AiSecretaryModelRelease release = AiSecretaryModelRelease::fromJson(validRelease());
    AiSecretaryModelRelease renamed = release;
    renamed.id = u"ffffffffffffffffffffffffffffffff"_s;
    EXPECT_TRUE(release.sameArchive(renamed));
    EXPECT_FALSE(release.samePackage(renamed));
    AiSecretaryModelRelease resized = release;
    resized.sizeBytes += 1;
    EXPECT_FALSE(release.sameArchive(resized));
    EXPECT_FALSE(release.samePackage(resized));
    AiSecretaryModelRelease everywhere = release;
    everywhere.platform = u"all"_s;
    EXPECT_TRUE(everywhere.matchesPlatform());
    everywhere.platform = u"linux"_s;
    EXPECT_FALSE(everywhere.matchesPlatform());
}

TEST(AiSecretaryInstalledModel, NeedsAnObjectAndANonNegativeIntegerRevision)
{
    ordered_json map = ordered_json::object();
    map["model"] = validRelease();
    map["revision"] = 7;
    const AiSecretaryInstalledModel installed = AiSecretaryInstalledModel::fromJson(map);
    EXPECT_EQ(installed.revision, 7);
    EXPECT_EQ(AiSecretaryInstalledModel::fromJson(installed.toJson()), installed);
    EXPECT_TRUE(installed.toJson().begin().key() == "model");

    for (const ordered_json &revision : {ordered_json(-1), ordered_json(7.0), ordered_json("7"), ordered_json()}) {
        SCOPED_TRACE(revision.dump());
        ordered_json bad = map;
        bad["revision"] = revision;
        EXPECT_THROW(AiSecretaryInstalledModel::fromJson(bad), FormatError);
    }
    ordered_json notObject = map;
    notObject["model"] = "release";
    EXPECT_THROW(AiSecretaryInstalledModel::fromJson(notObject), FormatError);
    ordered_json badRelease = map;
    badRelease["model"]["platform"] = "MacOS";
    EXPECT_THROW(AiSecretaryInstalledModel::fromJson(badRelease), FormatError);
}
