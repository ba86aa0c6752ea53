#include "app/controllers/book_editing/book_editing_controller.h"
#include "app/controllers/book_editing/book_export_controller.h"
#include "app/services/server_access/account_security_client.h"
#include "app/shell/app_services.h"
#include "app/shell/pages/reader_pages.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/run_task.h"
#include "tests/support/session_stand_in.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace reader_pages_test {
namespace {

// The reader's dependencies as its page maker makes them when a book opens, over an owner whose user service
// reads the stored user.
class ReaderWiring : public testing::Test, public SessionStandIn {
protected:
    ReaderWiring()
    {
        users = std::shared_ptr<UserService>(userServiceOver(wire));
        owner.provide(users);
    }

    FakeHttpClient wire;
    AppServices owner;
    std::shared_ptr<UserService> users;
};

} // namespace

TEST_F(ReaderWiring, TheProgramsReaderGetsTheBookEditingToolsWithTheStoredUsersRights)
{
    runTask(clock, preferences->setString(AccountSecurityClient::kUserDataKey, uR"({"id":"u1","roles":["Editor"]})"_s));
    WordViewerState::Dependencies dependencies = runTask(clock, readerPages::wordViewerDependencies(owner, clock));
    auto *editing = dynamic_cast<BookEditingController *>(dependencies.editing.get());
    ASSERT_TRUE(editing);
    EXPECT_TRUE(editing->canEdit());
    EXPECT_FALSE(editing->isAdmin());
    ASSERT_TRUE(editing->exports()); // the administrators' exports share the reader's interface
    EXPECT_FALSE(editing->exports()->isAdmin());
}

} // namespace reader_pages_test
