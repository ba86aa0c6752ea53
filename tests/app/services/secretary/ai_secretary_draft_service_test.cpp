/*
 * Checks how secretary drafts are saved, ordered and read back through a key-value store that can
 * be told to refuse writes. Tests go through the service with save and load, and around it with
 * put and stored, which handle the raw JSON list under one key. The fake clock supplies the times
 * that decide the order, so tests advance it between saves.
 */
#include "app/services/secretary/ai_secretary_draft_service.h"
#include "app/utils/errors/format_error.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/scripted_kv_store.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using ordered_json = nlohmann::ordered_json;

namespace {

struct DraftFixture : ::testing::Test {
    FakeClock clock;
    std::shared_ptr<ScriptedKvStore> store = std::make_shared<ScriptedKvStore>();
    // The service gets its store through a coroutine. It hands out the fixture's own instance, so
    // writes made by either side are visible to the other.
    AiSecretaryDraftService service {clock, [this]() -> QCoro::Task<std::shared_ptr<KvStore>> {
        std::shared_ptr<KvStore> given = store;
        co_return given;
    }};

    AiSecretaryDraft save(std::optional<QString> id, QString text, QString title)
    {
        return runTask(clock, service.saveDraft(std::move(id), std::move(text), std::move(title)));
    }
    QList<AiSecretaryDraft> load() { return runTask(clock, service.loadDrafts()); }
    ordered_json stored() const
    {
        // The qualified call skips any override in ScriptedKvStore and reads the memory beneath.
        // If nothing has been stored yet, value() throws and the test fails.
        return ordered_json::parse(store->MemoryStore::getString(u"ai_secretary_drafts_v1"_s).value().toStdString());
    }
    void put(const char *value) { runTask(clock, store->setString(u"ai_secretary_drafts_v1"_s, QString::fromUtf8(value))); }
};

TEST_F(DraftFixture, SavingTwiceKeepsOneDraftAtTheFrontWithTheTextAsTyped)
{
    EXPECT_TRUE(load().isEmpty());
    const AiSecretaryDraft other = save(std::nullopt, u"басқа мәтін"_s, u"Басқа"_s);
    clock.advance(1s);
    // A blank title is replaced by a default one, while the text keeps its surrounding blanks.
    const AiSecretaryDraft first = save(std::nullopt, u"  сәлем  "_s, u"   "_s);
    EXPECT_EQ(first.title, u"Атаусыз мәтін"_s);
    EXPECT_TRUE(QRegularExpression(u"^\\d+$"_s).match(first.id).hasMatch()) << first.id.toStdString();
    EXPECT_NE(first.id, other.id);
    EXPECT_EQ(first.text, u"  сәлем  "_s);

    clock.advance(1s);
    runTask(clock, store->setString(u"unrelated"_s, u"x"_s));
    // Saving under a known id replaces that draft and moves it to the front, so two drafts remain,
    // not three. The title is trimmed; the line break in the text is not.
    const AiSecretaryDraft again = save(first.id, u"жаңа\n"_s, u"  Хат  "_s);
    EXPECT_EQ(again.id, first.id);
    EXPECT_EQ(again.title, u"Хат"_s);
    const QList<AiSecretaryDraft> drafts = load();
    ASSERT_EQ(drafts.size(), 2);
    EXPECT_EQ(drafts[0], again);
    EXPECT_EQ(drafts[1].id, other.id);
    // Key order and the written form: id, title, text, updatedAt, the time in UTC ending in Z.
    const ordered_json front = stored().at(0);
    std::vector<std::string> keys;
    for (const auto &[key, value] : front.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string> {"id", "title", "text", "updatedAt"}));
    // Two steps of one second since the clock's start.
    EXPECT_EQ(front.at("updatedAt").get<std::string>(), "2025-01-01T00:00:02.000Z");
}

TEST_F(DraftFixture, LoadsNewestFirstAndKeepsMicrosecondsThroughTheStore)
{
    // That is 2.500123 s. Whole milliseconds are written with three decimals, as in the test
    // above, and finer times with six, so nothing is lost on reading back.
    clock.advance(2500123us);
    const AiSecretaryDraft later = save(std::nullopt, u"кейін"_s, u"B"_s);
    EXPECT_EQ(stored().at(0).at("updatedAt").get<std::string>(), "2025-01-01T00:00:02.500123Z");
    // An older draft written by hand after it, with an offset instead of Z.
    ordered_json list = stored();
    // 05:00 at +06:00 is 23:00 UTC on the day before, one hour ahead of the clock's start; hence
    // the 3600000 ms subtracted below, times 1000 for microseconds.
    list.push_back({{"id", "1"}, {"title", "A"}, {"text", "бұрын"}, {"updatedAt", "2025-01-01T05:00:00+06:00"}});
    put(list.dump().c_str());
    const QList<AiSecretaryDraft> drafts = load();
    ASSERT_EQ(drafts.size(), 2);
    EXPECT_EQ(drafts[0], later);
    EXPECT_EQ(drafts[1].updatedAtMicros, (FakeClock::kDefaultStartUtcMs - 3600000) * 1000);
}

TEST_F(DraftFixture, FailuresNameTheirCauseAndWriteNothing)
{
    EXPECT_THROW(save(std::nullopt, u" \n "_s, u"T"_s), std::invalid_argument);
    EXPECT_EQ(store->writes, 0);

    store->refuseWrites = true;
    try {
        save(std::nullopt, u"мәтін"_s, u"T"_s);
        ADD_FAILURE() << "a refused write must fail";
    } catch (const std::logic_error &error) {
        EXPECT_STREQ(error.what(), "Secretary draft could not be saved");
    }
    store->refuseWrites = false;

    const struct {
        const char *name;
        const char *value;
        const char *message; // empty: the JSON parser's own text
    } rows[] = {{"notJson", "[{", ""}, {"object", "{\"id\":\"1\"}", "Invalid secretary drafts"},
        {"string", "\"drafts\"", "Invalid secretary drafts"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        put(row.value);
        // Read after put, whose own write must not be mistaken for one by the service.
        const int writes = store->writes;
        try {
            load();
            ADD_FAILURE() << "load must fail";
        } catch (const FormatError &error) {
            if (*row.message) {
                EXPECT_STREQ(error.what(), row.message);
            }
        }
        // Saving has to read the existing list first, so a damaged list stops it too instead of
        // being overwritten by the new draft.
        EXPECT_THROW(save(std::nullopt, u"мәтін"_s, u"T"_s), FormatError);
        EXPECT_EQ(store->writes, writes);
    }
}

TEST_F(DraftFixture, AnUnreadableEntryIsSkippedAndWrittenBackAfterTheOthers)
{
    // Three entries cannot be read: an empty id, a time that does not parse, and a bare number.
    // Just the draft with id 8 loads.
    put(R"([{"id":"","title":"A","text":"x","updatedAt":"2024-01-01T00:00:00Z"},)"
        R"({"id":"7","title":"B","text":"y","updatedAt":"not a time"},)"
        R"(42,)"
        R"({"id":"8","title":"C","text":"z","updatedAt":"2024-01-01T00:00:00Z","extra":1}])");
    const QList<AiSecretaryDraft> drafts = load();
    ASSERT_EQ(drafts.size(), 1);
    EXPECT_EQ(drafts[0].id, u"8"_s);

    save(std::nullopt, u"жаңа"_s, u"D"_s);
    const ordered_json list = stored();
    // One new draft plus the four old entries. The readable ones lead, newest first, and the
    // unreadable ones follow in their former order with their content kept.
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0].at("title"), "D");
    EXPECT_EQ(list[1].at("id"), "8");
    EXPECT_EQ(list[2].at("title"), "A");
    EXPECT_EQ(list[3].at("updatedAt"), "not a time");
    EXPECT_EQ(list[4], 42);
}

} // namespace
