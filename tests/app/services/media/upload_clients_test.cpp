/*
 * Checks that clients built by UploadClients::make share the device's stored session. The category
 * request must carry the stored access token, and an upload answered with a revoked session must
 * wipe both the stored user and the stored tokens. Each test fills the stores first, then routes
 * an answer and runs one call to its end.
 */
#include "app/services/account/auth_required_exception.h"
#include "app/services/media/image_upload_service.h"
#include "app/services/media/media_upload_service.h"
#include "app/services/media/upload_clients.h"
#include "tests/support/account_stand_in.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace upload_clients_test {
namespace {

// The clients the insert dialog and the article editor upload through, over the HTTPS stand-in.
class UploadClientsTest : public testing::Test, public AccountStandIn {
protected:
    UploadClients clients()
    {
        return UploadClients::make({.routing = {session.api, session.region, session.deviceIds, session.clock},
            .transport = transport(),
            .stores = {session.preferences, &session.tokens}});
    }
};

TEST_F(UploadClientsTest, TheCategoryListAsksWithTheStoredSignIn)
{
    // fetchCategories is given no token, so the header below can match only if the client reads
    // the store.
    const QString access = token({{"sub", "7"}});
    storeTokens(access);
    backEnd.route("GET", u"/api/media/categories"_s, StandInAnswer::json(R"([{"id":5,"name":"Сұхбат"}])"));
    const QList<MediaCategoryOption> categories
        = run(clients().mediaUploads(session.clock)->fetchCategories(u"video"_s));
    ASSERT_EQ(categories.size(), 1);
    const auto sent = backEnd.requests("GET", u"/api/media/categories"_s);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].headers.value("Authorization"), "Bearer " + access.toUtf8());
}

TEST_F(UploadClientsTest, ARevokedSessionDuringAnUploadEndsTheLocalSession)
{
    // Both upload kinds have to react alike, though they go through different services and paths.
    const struct {
        const char *name;
        QString path;
        bool media;
    } rows[] = {{"picture", u"/api/Uploads/image"_s, false}, {"video", u"/api/media/upload"_s, true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Stored afresh for each row, since the row before has ended the session.
        storeTokens(token({{"sub", "7"}}));
        storeUser({{"id", "7"}, {"email", "a@b.kz"}});
        backEnd.route("POST", row.path, StandInAnswer::json(R"({"success":false,"code":"SESSION_REVOKED"})", 401));
        const UploadClients made = clients();
        if (row.media) {
            MediaUploadRequest upload;
            // Differs from the stored access token: the local session ends even when the upload
            // was sent with a token handed in by the caller.
            upload.token = u"t0k"_s;
            upload.bytes = "media-bytes";
            upload.mediaType = u"video"_s;
            upload.onProgress = [](const MediaVideoUploadProgress &) {};
            EXPECT_THROW(run(made.mediaUploads(session.clock)->uploadMedia(upload)), AuthRequiredException);
        } else {
            EXPECT_THROW(
                run(made.imageUploads()->uploadImage("png-bytes", u"a.png"_s, u"t0k"_s)), AuthRequiredException);
        }
        // The exception alone would leave the user apparently signed in, so both stores are
        // checked.
        EXPECT_FALSE(storedUserText()) << "the revoked session is not kept on this device";
        EXPECT_FALSE(run(TokenStore::accessTokenOf(&session.tokens)));
    }
}

} // namespace
} // namespace upload_clients_test
