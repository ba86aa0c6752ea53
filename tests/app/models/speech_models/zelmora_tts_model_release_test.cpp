#include "app/models/speech_models/zelmora_tts_installed_model.h"
#include "app/utils/errors/format_error.h"
#include "tests/support/qstring_printer.h"

#include <functional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString kBase = u"https://api.zelmora.test"_s;

ordered_json minimalRelease()
{
    return ordered_json::parse(R"({
        "id": " 0123456789abcdef0123456789abcdef ",
        "version": "2.1.0",
        "runtimeId": "zelmora-tts-v1",
        "sha256": "ABCDEF0123456789abcdef0123456789abcdef0123456789abcdef0123456789",
        "sizeBytes": 2048
    })");
}

} // namespace

TEST(ZelmoraTtsModelRelease, FillsDefaultsAndWritesItsJsonForm)
{
    const ZelmoraTtsModelRelease release = ZelmoraTtsModelRelease::fromJson(minimalRelease(), kBase);
    EXPECT_EQ(release.id, u"0123456789abcdef0123456789abcdef"_s);
    EXPECT_EQ(release.name, u"Zelmora TTS"_s);
    EXPECT_EQ(release.platform, u"all"_s);
    EXPECT_TRUE(release.matchesPlatform());
    EXPECT_EQ(release.sha256, u"abcdef0123456789abcdef0123456789abcdef0123456789abcdef0123456789"_s);
    EXPECT_EQ(json::compact(release.toJson()),
        R"({"id":"0123456789abcdef0123456789abcdef","name":"Zelmora TTS","version":"2.1.0","platform":"all",)"
        R"("runtimeId":"zelmora-tts-v1","downloadPath":"","downloadUrls":[],"sizeBytes":2048,)"
        R"("sha256":"abcdef0123456789abcdef0123456789abcdef0123456789abcdef0123456789"})");

    ordered_json real = minimalRelease();
    real["sizeBytes"] = 2048.9; // a number, truncated
    real["platform"] = "linux";
    const ZelmoraTtsModelRelease truncated = ZelmoraTtsModelRelease::fromJson(real, kBase);
    EXPECT_EQ(truncated.sizeBytes, 2048);
    EXPECT_TRUE(truncated.toJson()["sizeBytes"].is_number_integer());
    EXPECT_FALSE(truncated.matchesPlatform());
}

TEST(ZelmoraTtsModelRelease, RefusesBrokenReleases)
{
    const struct {
        const char *name;
        std::function<void(ordered_json &)> edit;
    } rows[] = {
        {"formatZip", [](ordered_json &m) { m["format"] = "zip"; }},
        {"formatUpperCase", [](ordered_json &m) { m["format"] = "VSPL"; }},
        {"otherRuntime", [](ordered_json &m) { m["runtimeId"] = "vospel-asr-v1"; }},
        {"blankVersion", [](ordered_json &m) { m["version"] = "  "; }},
        {"shortSha", [](ordered_json &m) { m["sha256"] = "abc"; }},
        {"upperCaseId", [](ordered_json &m) { m["id"] = "0123456789ABCDEF0123456789ABCDEF"; }},
        {"sizeZero", [](ordered_json &m) { m["sizeBytes"] = 0; }},
        {"sizeText", [](ordered_json &m) { m["sizeBytes"] = "2048"; }},
        {"sizeMissing", [](ordered_json &m) { m.erase("sizeBytes"); }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ordered_json map = minimalRelease();
        row.edit(map);
        EXPECT_THROW(ZelmoraTtsModelRelease::fromJson(map, kBase), FormatError);
    }
    ordered_json vspl = minimalRelease();
    vspl["format"] = "vspl";
    EXPECT_NO_THROW(ZelmoraTtsModelRelease::fromJson(vspl, kBase));
}

TEST(ZelmoraTtsModelRelease, CollectsHttpsAddressesOnceHealthyFirst)
{
    ordered_json map = minimalRelease();
    map["downloadPath"] = " /api/downloads/models/download/0123456789abcdef0123456789abcdef ";
    map["downloadUrls"] = ordered_json::parse(R"([" https://a.example/m.vspl ", "http://b.example/m.vspl",
        "https://c.example/m.vspl", 5])");
    map["downloadCandidates"] = ordered_json::parse(R"([
        {"url": "https://sick.example/m.vspl", "healthy": false},
        {"url": "https://c.example/m.vspl", "healthy": true},
        {"url": "https://well.example/m.vspl", "healthy": true},
        "https://not-an-object.example/m.vspl",
        {"url": "https://unknown.example/m.vspl"},
        {"url": "https://a.example/m.vspl", "healthy": "true"}
    ])");
    const ZelmoraTtsModelRelease release = ZelmoraTtsModelRelease::fromJson(map, kBase);
    EXPECT_EQ(release.downloadUrls,
        QStringList({u"https://a.example/m.vspl"_s, u"https://c.example/m.vspl"_s, u"https://well.example/m.vspl"_s,
            u"https://sick.example/m.vspl"_s, u"https://unknown.example/m.vspl"_s,
            u"https://api.zelmora.test/api/downloads/models/download/0123456789abcdef0123456789abcdef"_s}));
    // Written back and read again, the list stays the same.
    EXPECT_EQ(ZelmoraTtsModelRelease::fromJson(release.toJson(), kBase), release);
}

TEST(ZelmoraTtsModelRelease, PackagesDifferByAnyIdentifyingField)
{
    const ZelmoraTtsModelRelease release = ZelmoraTtsModelRelease::fromJson(minimalRelease(), kBase);
    ZelmoraTtsModelRelease renamed = release;
    renamed.name = u"Басқа атау"_s;
    EXPECT_TRUE(release.samePackage(renamed));
    for (const auto &edit : std::vector<std::function<void(ZelmoraTtsModelRelease &)>> {
             [](ZelmoraTtsModelRelease &r) { r.version = u"2.1.1"_s; },
             [](ZelmoraTtsModelRelease &r) { r.platform = u"macos"_s; },
             [](ZelmoraTtsModelRelease &r) { r.sizeBytes += 1; },
             [](ZelmoraTtsModelRelease &r) { r.sha256[0] = u'f'; }}) {
        ZelmoraTtsModelRelease other = release;
        edit(other);
        EXPECT_FALSE(release.samePackage(other));
    }
}

TEST(ZelmoraTtsInstalledModel, ReadsReleaseRevisionAndPath)
{
    ordered_json map = ordered_json::object();
    map["release"] = minimalRelease();
    map["revision"] = 12.7;
    map["archivePath"] = "/data/zelmora_tts_models/0123456789abcdef0123456789abcdef.vspl";
    const ZelmoraTtsInstalledModel installed = ZelmoraTtsInstalledModel::fromJson(map, kBase);
    EXPECT_EQ(installed.revision, 12);
    EXPECT_EQ(installed.archivePath, u"/data/zelmora_tts_models/0123456789abcdef0123456789abcdef.vspl"_s);
    EXPECT_EQ(ZelmoraTtsInstalledModel::fromJson(installed.toJson(), kBase), installed);

    map.erase("revision");
    map.erase("archivePath");
    EXPECT_EQ(ZelmoraTtsInstalledModel::fromJson(map, kBase).revision, 0);
    map["release"] = "release";
    EXPECT_THROW(ZelmoraTtsInstalledModel::fromJson(map, kBase), FormatError);
}
