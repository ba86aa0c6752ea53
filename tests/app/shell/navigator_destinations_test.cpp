/*
 * Checks that each open call of NavigatorDestinations puts the right page on top of a Navigator
 * and finishes when that page is closed. The fixture places a plain home widget at the bottom of
 * the navigator, and most tests open from it. A test starts an open call, keeps the returned task,
 * settles, inspects the current widget, closes the page and settles again before asking whether
 * the task is ready. Table rows in one test share a navigator, so a row has to leave it as it
 * found it for the next one to mean anything.
 */
#include "app/screens/account/legal_document_screen.h"
#include "app/screens/account/login_screen.h"
#include "app/screens/account/register_screen.h"
#include "app/screens/courses/course_detail_screen.h"
#include "app/screens/courses/lesson_player_screen.h"
#include "app/screens/courses/my_courses_screen.h"
#include "app/screens/media/audio_watch_screen.h"
#include "app/screens/media/media_hub_screen.h"
#include "app/screens/media/video_watch_screen.h"
#include "app/screens/support/admin_support_inbox_screen.h"
#include "app/screens/support/support_chat_screen.h"
#include "app/shell/navigator_destinations.h"
#include "app/widgets/kit/glass_tab_bar.h"
#include "app/widgets/kit/navigator.h"
#include "app/widgets/kit/pending_screen_page.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_screen.h"
#include "tests/support/fake_script_settings.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/support_stand_in.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The session, its clock, the support context, the notifications and run() are inherited from
// SupportStandIn; this class adds only the navigator and what it needs.
class NavigatorDestinationsTest : public testing::Test, public SupportStandIn {
protected:
    NavigatorDestinationsTest()
    {
        // Added before anything is pushed, so home is the current widget whenever no page is open
        // above it.
        navigator.addWidget(home);
        // The dubbing page follows the settings above its opener.
        DisplaySettings::provide(&navigator, &settings);
    }

    // A delay of zero lets waiting coroutines go on without asking the clock to move forward. Call
    // it after an open, a click or a close, before reading the navigator or a task's state.
    void settle() { run(session.clock.delay(std::chrono::milliseconds(0))); }

    // Declared before the navigator, which is given a pointer to it: members are destroyed in
    // reverse order, so the navigator goes first.
    FakeScriptSettings settings;
    Navigator navigator;
    QWidget *home = new QWidget;
};

TEST_F(NavigatorDestinationsTest, EachDestinationPushesItsPageAndCompletesWhenItCloses)
{
    using Open = std::function<QCoro::Task<>(Destinations &)>;
    // Left without any source on purpose. Rows that need a playable item fill in a copy, and the
    // two rows that expect no page pass it on as it is.
    const UploadedMediaItem video;
    const struct {
        const char *name;
        bool withSupport;
        // Written against the Destinations interface, so a row can use only what callers of the
        // interface can.
        Open open;
        // What the page on top must be; null: nothing is pushed.
        std::function<bool(QWidget *top)> isPage;
    } rows[] = {
        {"termsOfUse", false, [](Destinations &to) { return to.openLegalDocument(LegalDocumentType::termsOfUse); },
            [](QWidget *top) {
                auto *page = qobject_cast<LegalDocumentScreen *>(top);
                // The class alone would not tell one legal document from another, so the title is
                // compared with that of the requested type.
                return page && page->content().title == legalDocumentContent(LegalDocumentType::termsOfUse, {}).title;
            }},
        {"pending", false, [](Destinations &to) { return to.openPending(u"MediaHubScreen"_s); },
            [](QWidget *top) {
                auto *page = dynamic_cast<PendingScreenPage *>(top);
                return page && page->screenName() == u"MediaHubScreen"_s;
            }},
        {"mediaHub", false,
            [](Destinations &to) {
                MediaHubOpening hub;
                hub.user = UserModel {};
                // The line before has to put a user in place first, because this one writes
                // through it.
                hub.user->id = u"u5"_s;
                return to.openMediaHub(std::move(hub));
            },
            [](QWidget *top) {
                auto *page = qobject_cast<MediaHubScreen *>(top);
                return page && page->findChild<QWidget *>(u"media-hub-tab-all"_s) != nullptr;
            }},
        {"videoDub", false, [](Destinations &to) { return to.openVideoDub(); },
            [](QWidget *top) {
                auto *page = dynamic_cast<VideoDubScreen *>(top);
                // Only the end of the address is compared, so the row does not depend on the
                // server the page is configured with.
                return page && page->config().buildApiUrl(u"/x"_s).endsWith(u"/x"_s)
                    && page->findChild<QLabel *>(u"video-dub-title"_s)->text() == u"Видео-кескін аудару"_s;
            }},
        {"course", false, [](Destinations &to) { return to.openCourse({}, true); },
            [](QWidget *top) { return qobject_cast<CourseDetailScreen *>(top) != nullptr; }},
        {"courseDetail", false, [](Destinations &to) { return to.openCourseDetail(u"c1"_s, std::nullopt); },
            [](QWidget *top) {
                auto *page = qobject_cast<CourseDetailScreen *>(top);
                // Shows that the id given to the open call reached the page's controller, not just
                // that some course page opened.
                return page && page->controller().courseId() == u"c1"_s;
            }},
        {"myCourses", false, [](Destinations &to) { return to.openMyCourses(); },
            [](QWidget *top) { return qobject_cast<MyCoursesScreen *>(top) != nullptr; }},
        {"lesson", false,
            [](Destinations &to) {
                LessonPlayerOpening lesson;
                lesson.content.contentId = u"l1"_s;
                lesson.content.contentType = u"Audio"_s;
                lesson.courseId = u"c1"_s;
                return to.openLessonPlayer(lesson);
            },
            [](QWidget *top) {
                auto *page = qobject_cast<LessonPlayerScreen *>(top);
                // Checks that the opening arrived whole enough to carry the lesson id, and that an
                // Audio lesson shows these three tabs in this order.
                return page && page->controller().opening().content.contentId == u"l1"_s
                    && page->tabBar()->tabs() == QStringList {u"Таныстыру"_s, u"Пікір"_s, u"Естелік"_s}
                && page->commentsTab() != nullptr;
            }},
        {"videoUpload", false,
            [video](Destinations &to) {
                // A captured copy is const inside a lambda that is not mutable, so the changes go
                // into a second copy.
                UploadedMediaItem playable = video;
                playable.title = u"Абай жолы"_s;
                playable.youtubeUrl = u"https://www.youtube.com/watch?v=yt1"_s;
                return to.openUpload(playable, u"KZ"_s, u"Видео кітапбаян"_s);
            },
            [](QWidget *top) {
                auto *page = qobject_cast<VideoWatchScreen *>(top);
                return page && page->controller().opening().title == u"Абай жолы"_s;
            }},
        {"audioUpload", false,
            [video](Destinations &to) {
                UploadedMediaItem audio = video;
                // The media type picks the page: the same openUpload call gives VideoWatchScreen
                // in the row above and AudioWatchScreen here.
                audio.mediaType = u"audio"_s;
                audio.previewUrl = u"https://zelmora.kz/uploads/media/a.mp3"_s;
                return to.openUpload(audio, u"KZ"_s, {});
            },
            [](QWidget *top) { return qobject_cast<AudioWatchScreen *>(top) != nullptr; }},
        // A video that has no source in the viewer's country only gets the note.
        {"unplayableUpload", false, [video](Destinations &to) { return to.openUpload(video, u"CN"_s, {}); }, {}},
        {"inboxWithoutSupport", false, [](Destinations &to) { return to.openSupportInbox(); },
            [](QWidget *top) {
                // Without a support context the inbox call still opens a page, a pending one that
                // carries the inbox screen's name. The next row makes the same call with a context
                // and gets the real inbox.
                auto *page = dynamic_cast<PendingScreenPage *>(top);
                return page && page->screenName() == u"AdminSupportInboxScreen"_s;
            }},
        {"inbox", true, [](Destinations &to) { return to.openSupportInbox(); },
            [](QWidget *top) { return qobject_cast<AdminSupportInboxScreen *>(top) != nullptr; }},
        {"chat", true, [](Destinations &to) { return to.openSupportChat(u"u7"_s); },
            [](QWidget *top) { return qobject_cast<SupportChatScreen *>(top) != nullptr; }},
        // An author's media item without a source says it is not available.
        {"mediaItem", false, [video](Destinations &to) { return to.openMediaItem(video, std::nullopt, {}); }, {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Made anew for each row because the support context is fixed at construction. It is
        // declared before the task, so it outlives it.
        NavigatorDestinations destinations(
            home, session.clock, row.withSupport ? std::optional(context()) : std::nullopt);
        QCoro::Task<> opening = row.open(destinations);
        settle();
        QWidget *top = navigator.currentWidget();
        // An empty std::function tests as false, so a row written with {} takes this branch.
        if (!row.isPage) {
            EXPECT_EQ(top, home);
            // With no page to wait for, the task must already be finished.
            EXPECT_TRUE(opening.isReady());
            continue;
        }
        EXPECT_TRUE(row.isPage(top));
        EXPECT_FALSE(opening.isReady()); // the opener waits for the page
        // Closing alone is not enough to check the task: the settle after it gives the waiting
        // opener its turn to resume.
        Navigator::closePage(top);
        settle();
        EXPECT_TRUE(opening.isReady());
        // Also the starting state the next row relies on.
        EXPECT_EQ(navigator.currentWidget(), home);
    }
}

// The dubbing page's own back arrow leaves it through the navigator while no job is being sent.
TEST_F(NavigatorDestinationsTest, TheDubbingPagesBackArrowLeavesIt)
{
    NavigatorDestinations destinations(home, session.clock);
    QCoro::Task<> opening = destinations.openVideoDub();
    settle();
    auto *page = dynamic_cast<VideoDubScreen *>(navigator.currentWidget());
    // An assertion that ends the test here, since the lines below use the pointer.
    ASSERT_TRUE(page);
    auto *back = page->findChild<QToolButton *>(u"video-dub-back"_s);
    ASSERT_TRUE(back);
    back->click();
    settle();
    EXPECT_EQ(navigator.currentWidget(), home);
    EXPECT_TRUE(opening.isReady());
}

// The sign-in page the router makes opens the registration page and the legal documents above it, through the
// router too, and hands the reader back to it when they close.
TEST_F(NavigatorDestinationsTest, TheSignInPageOpensRegistrationAndTheLegalDocumentsAboveIt)
{
    NavigatorDestinations destinations(home, session.clock);
    // The task can carry a bool, but this test looks only at when it finishes, not at the value.
    QCoro::Task<std::optional<bool>> signingIn = destinations.openSignIn();
    settle();
    auto *login = qobject_cast<LoginScreen *>(navigator.currentWidget());
    ASSERT_NE(login, nullptr);
    const struct {
        const char *name;
        // Object name of the button on the sign-in page that opens the row's page.
        QString link;
        std::function<bool(QWidget *top)> isPage;
    } rows[] = {
        {"registration", u"login-register-link"_s,
            [](QWidget *top) { return qobject_cast<RegisterScreen *>(top) != nullptr; }},
        {"privacyPolicy", u"auth-privacy-link"_s,
            [](QWidget *top) {
                auto *page = qobject_cast<LegalDocumentScreen *>(top);
                return page
                    && page->content().title == legalDocumentContent(LegalDocumentType::privacyPolicy, {}).title;
            }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Looked up on the sign-in page itself, which stays alive under the pages opened above it.
        auto *link = login->findChild<QPushButton *>(row.link);
        ASSERT_NE(link, nullptr);
        link->click();
        settle();
        EXPECT_TRUE(row.isPage(navigator.currentWidget()));
        Navigator::closePage(navigator.currentWidget());
        settle();
        // The reader must land on the sign-in page, one level down, and not on home.
        EXPECT_EQ(navigator.currentWidget(), login);
    }
    // Two pages have opened and closed above the sign-in page by now; neither may finish the
    // sign-in task. Only closing the sign-in page itself does, as the last lines check.
    EXPECT_FALSE(signingIn.isReady());
    Navigator::closePage(login);
    settle();
    EXPECT_TRUE(signingIn.isReady());
}

// The same openPending call pushes a page in the first test; here its opener has been deleted, so
// it must finish at once and push nothing.
TEST_F(NavigatorDestinationsTest, NothingOpensOnceTheOpeningPageIsGone)
{
    auto *page = new QWidget;
    navigator.push(page);
    NavigatorDestinations destinations(page, session.clock);
    // Deleted only after the destinations were built on it, so they have to notice that their
    // widget has gone.
    delete page;
    QCoro::Task<> opening = destinations.openPending(u"MediaHubScreen"_s);
    settle();
    EXPECT_TRUE(opening.isReady());
    EXPECT_EQ(navigator.currentWidget(), home);
}

// Only an administrator who names no owner gets the inbox. An administrator naming u7 gets the
// chat of u7, while a plain user gets a chat with no owner id, even when the request names u1.
TEST_F(NavigatorDestinationsTest, ASupportRequestOpensTheInboxOrTheRightChat)
{
    const struct {
        const char *name;
        bool admin;
        std::optional<QString> owner;
        bool inbox;
        // Owner id expected in the chat's controller; empty for the user rows, and not looked at
        // when the inbox is expected.
        std::optional<QString> chatOwner;
    } rows[] = {
        {"adminWithoutOwner", true, std::nullopt, true, std::nullopt},
        {"adminWithOwner", true, u"u7"_s, false, u"u7"_s},
        {"userWithOwner", false, u"u1"_s, false, std::nullopt},
        {"userWithoutOwner", false, std::nullopt, false, std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Bound before the open call, since the role of the bound user decides which page the
        // request leads to.
        notifications->bindUser(user(row.admin ? u"a1"_s : u"u1"_s, row.admin));
        NavigatorDestinations destinations(home, session.clock, context());
        QCoro::Task<> opening = destinations.openSupport(row.owner);
        settle();
        QWidget *top = navigator.currentWidget();
        if (row.inbox) {
            EXPECT_NE(qobject_cast<AdminSupportInboxScreen *>(top), nullptr);
        } else {
            auto *chat = qobject_cast<SupportChatScreen *>(top);
            ASSERT_NE(chat, nullptr);
            // Compares optionals, so an absent owner has to be absent and not just an empty
            // string.
            EXPECT_EQ(chat->controller().ownerId(), row.chatOwner);
        }
        Navigator::closePage(top);
        settle();
        EXPECT_TRUE(opening.isReady());
    }
}

} // namespace
