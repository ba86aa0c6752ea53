/*
 * Covers the way UserModel accepts account JSON from differing servers and writes it back under
 * one set of names. Most tests parse a literal through the read helper and compare fields; the
 * last one also checks toJson and the way back. Identity, roles and dates are read leniently,
 * whereas a counter of the wrong type throws.
 */
#include "app/models/account/user_model.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

UserModel read(const char *text)
{
    return UserModel::fromJson(ordered_json::parse(text));
}

TEST(UserModel, ReadsIdentityAndRolesInEverySpelling)
{
    // A numeric id becomes text. Roles are gathered from several keys, split at commas, flattened
    // out of nested lists and trimmed; repeats are dropped without regard to case and the first
    // spelling stays, so four forms of editor leave one. Being an admin does not imply being an
    // editor, as the super admin row shows.
    const struct {
        const char *name;
        const char *json;
        std::optional<QString> id;
        QStringList roles;
        bool admin;
        bool editor;
    } rows[] = {
        {"pascalCaseWithCommaRoles", R"({"Id":7,"UserName":"Asel","roles":"ADMIN, editor"})", u"7"_s,
            {u"ADMIN"_s, u"editor"_s}, true, true},
        {"sameRoleFourTimes", R"({"id":"u","roles":["editor","EDITOR"," editor "],"role":"Editor"})", u"u"_s,
            {u"editor"_s}, false, true},
        {"nestedListWithHyphen", R"({"id":"u","role":["reader",["chief-editor"]]})", u"u"_s,
            {u"reader"_s, u"chief-editor"_s}, false, true},
        {"roleIdentifierNumber", R"({"id":"u","roleId":3})", u"u"_s, {u"3"_s}, false, false},
        {"superadminAndSpaces", R"({"id":"u","userRoles":"super admin"})", u"u"_s, {u"super admin"_s}, true, false},
        {"emptyPiecesDropped", R"({"id":"u","roles":" , ,"})", u"u"_s, {}, false, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const UserModel user = read(row.json);
        EXPECT_EQ(user.id, row.id);
        EXPECT_EQ(user.roles, row.roles);
        EXPECT_EQ(user.isAdmin(), row.admin);
        EXPECT_EQ(user.isEditor(), row.editor);
    }
    EXPECT_EQ(read(R"({"Id":7,"UserName":"Asel"})").username, u"Asel"_s);
}

TEST(UserModel, ReadsTheScriptPreferenceWithTheBooleanRule)
{
    // Words are trimmed and matched in any case, and a nonzero number such as 2.5 is true. An
    // unknown word gives no value, and null lets the next spelling answer.
    const struct {
        const char *json;
        std::optional<bool> value;
    } rows[] = {
        {R"({"useZazeScript":"YeS"})", true},
        {R"({"zaze_script":0})", false},
        {R"({"zazeScript":2.5})", true},
        {R"({"useZazeScript":" no "})", false},
        {R"({"useZazeScript":"maybe"})", std::nullopt},
        {R"({"useZazeScript":null,"zazeScript":true})", true},
        {R"({})", std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.json);
        const UserModel user = read(row.json);
        EXPECT_EQ(user.useZazeScript, row.value);
        // An unknown choice is left out of the output, so it does not turn into false when read
        // again.
        EXPECT_EQ(user.toJson().contains("useZazeScript"), row.value.has_value());
    }
}

TEST(UserModel, CountersMustBeIntegers)
{
    // Null is the one non-integer accepted here, and it counts as 0.
    EXPECT_EQ(read(R"({"likedCount":null,"favoritedCount":4})").likedCount, 0);
    EXPECT_EQ(read(R"({"likedCount":null,"favoritedCount":4})").favoritedCount, 4);
    // Stricter than ProfileOverview, which reads "3" as 3: here text, a fraction or a bool rejects
    // the whole user.
    for (const char *bad : {R"({"likedCount":"3"})", R"({"purchasedBooksCount":1.5})", R"({"favoritedCount":true})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(read(bad), UserModel::FormatError);
    }
}

TEST(UserModel, CleansTheAvatarAndReadsDatesLeniently)
{
    // The null avatar gives way to profileImageUrl, whose relative path is completed with the API
    // host. An unreadable date is dropped without an error, and a numeric phone beyond 32 bits
    // keeps all its digits as text.
    const UserModel user = read(R"({"id":"","avatar":null,"profileImageUrl":"/uploads/a.png","createdAt":"soon",
        "phone":87011234567})");
    EXPECT_EQ(user.avatar, u"https://api.zelmora.kz/uploads/a.png"_s);
    EXPECT_EQ(user.createdAt, std::nullopt);
    EXPECT_EQ(user.phone, u"87011234567"_s);
    EXPECT_FALSE(user.isLoggedIn());
    // Only an empty id means signed out; ids are not trimmed, so a single space still counts.
    EXPECT_TRUE(read(R"({"id":" "})").isLoggedIn());
}

TEST(UserModel, WritesWhatItReadsBack)
{
    const UserModel user
        = read(R"({"id":"u1","username":"Asel","email":"a@b.kz","avatar":"https://cdn.zelmora.kz/a.png",
        "phone":"+7","createdAt":"2025-03-01T08:15:30.250Z","purchasedCoursesCount":1,"purchasedBooksCount":2,
        "likedCount":3,"favoritedCount":4,"roles":["Editor"],"useZazeScript":false})");
    const ordered_json written = user.toJson();
    // Comparing text also fixes the key order and the three digits of milliseconds, which the
    // object comparison below would not report as clearly.
    EXPECT_EQ(json::compact(written),
        R"({"id":"u1","username":"Asel","email":"a@b.kz","avatar":"https://cdn.zelmora.kz/a.png","phone":"+7",)"
        R"("createdAt":"2025-03-01T08:15:30.250Z","purchasedCoursesCount":1,"purchasedBooksCount":2,"likedCount":3,)"
        R"("favoritedCount":4,"roles":["Editor"],"useZazeScript":false})");
    EXPECT_EQ(UserModel::fromJson(written), user);
}

} // namespace
