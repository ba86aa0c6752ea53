#include "app/config/api_config.h"
#include "app/models/update/update_info.h"
#include "app/utils/json/json.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace update_info_test {
namespace {

ApiConfig config()
{
    ApiSettings settings;
    settings.primaryBaseUrl = u"https://api.zelmora.test"_s;
    return ApiConfig(settings);
}

TEST(UpdateInfo, ReadsEachMemberInItsTextForm)
{
    const ApiConfig api = config();
    const struct {
        const char *name;
        const char *json;
        qint64 build;
        bool forced;
    } rows[] = {
        {"numberBuild", R"({"buildNumber":58,"isForceUpdate":true})", 58, true},
        {"textBuild", R"({"buildNumber":"58","isForceUpdate":false})", 58, false},
        {"realBuild", R"({"buildNumber":58.0})", 0, false},
        {"wordBuild", R"({"buildNumber":"fifty"})", 0, false},
        {"nullBuild", R"({"buildNumber":null})", 0, false},
        {"forcedAsText", R"({"isForceUpdate":"true"})", 0, false},
        {"forcedAsNumber", R"({"isForceUpdate":1})", 0, false},
        {"empty", R"({})", 0, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const UpdateInfo info = UpdateInfo::fromJson(*json::parse(row.json), api);
        EXPECT_EQ(info.buildNumber, row.build);
        EXPECT_EQ(info.isForceUpdate, row.forced);
        EXPECT_EQ(info.version, QString());
        EXPECT_EQ(info.downloadUrl, QString());
    }

    const UpdateInfo info = UpdateInfo::fromJson(
        *json::parse(R"({"version":2,"releaseNotes":"## Fixed","downloadUrl":"/downloads/z.tar.gz","sha256":"AB12"})"),
        api);
    EXPECT_EQ(info.version, u"2"_s);
    EXPECT_EQ(info.releaseNotes, u"## Fixed"_s);
    EXPECT_EQ(info.downloadUrl, u"https://api.zelmora.test/downloads/z.tar.gz"_s);
    EXPECT_EQ(info.sha256, u"ab12"_s);
}

TEST(UpdateInfo, WritesExactlyItsSixMembersAndReadsThemBack)
{
    const ApiConfig api = config();
    const UpdateInfo info {.version = u"V2.4.1+7"_s,
        .buildNumber = 58,
        .releaseNotes = u"Түзетілді:\r\n- Қате"_s,
        .downloadUrl = u"https://api.zelmora.test/downloads/z.tar.gz"_s,
        .isForceUpdate = true,
        .sha256 = u"ab12"_s};
    const ordered_json written = info.toJson();
    EXPECT_EQ(json::compact(written),
        R"({"version":"V2.4.1+7","buildNumber":58,"releaseNotes":"Түзетілді:\r\n- Қате",)"
        R"("downloadUrl":"https://api.zelmora.test/downloads/z.tar.gz","isForceUpdate":true,"sha256":"ab12"})");
    EXPECT_EQ(UpdateInfo::fromJson(written, api), info);
}

} // namespace
} // namespace update_info_test
