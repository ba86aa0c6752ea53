/*
 * Tests the article editor page on a real navigator with scripted services. The fixture puts a
 * plain page at index 0, from which Destinations starts and to which leaving the editor returns.
 * openArticleEditor shows the page at once, while its task is run to the end after the page is
 * left, so tests hold the task and act on the page in between. One test instead pushes a screen of
 * its own, with a clipboard and a base address it controls.
 */
#include "app/controllers/navigation/destinations.h"
#include "app/screens/articles/article_editor_leaving.h"
#include "app/screens/articles/article_editor_screen.h"
#include "app/shell/app_services.h"
#include "app/theme/display_settings.h"
#include "app/widgets/articles/editable_segments_list.h"
#include "app/widgets/kit/glass_icon_button.h"
#include "app/widgets/kit/navigator.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/program_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/session_stand_in.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace article_editor_screen_test {
namespace {

// Constant answers keep stored display preferences out of the results.
class PlainSettings : public DisplaySettings {
public:
    bool isDarkMode() const override { return false; }
    bool useZaze() const override { return false; }
    bool isLoaded() const override { return true; }
};

// Gives a plain value the shape of an asynchronous answer, with no suspension.
template<typename T>
QCoro::Task<T> ready(T value)
{
    co_return value;
}

class ArticleEditorScreenTest : public testing::Test, public SessionStandIn {
protected:
    ArticleEditorScreenTest()
    {
        SnackBarHost::setClock(&clock);
        users = std::shared_ptr<UserService>(userServiceOver(wire));
        owner.provide(users);
        DisplaySettings::provide(&navigator, &settings);
        navigator.addWidget(new QWidget);
        navigator.resize(420, 800);
        navigator.show();
    }
    ~ArticleEditorScreenTest() override { SnackBarHost::setClock(&programClock()); }

    // Empty stands for an absent label, a hidden one and one without text alike. isVisibleTo
    // judges the label relative to screen, so the result does not depend on the window being
    // shown.
    QString previewText(QWidget *screen) const
    {
        auto *label = screen->findChild<QLabel *>(u"article-editor-preview-text"_s);
        return label && label->isVisibleTo(screen) ? label->text() : QString();
    }

    // The order of the members matters: the navigator comes last and is destroyed first, so its
    // pages go while the services and settings around them still exist.
    FakeHttpClient wire;
    std::shared_ptr<UserService> users;
    AppServices owner;
    PlainSettings settings;
    Navigator navigator;
};

TEST_F(ArticleEditorScreenTest, TheProgramsDestinationOpensTheEditorSilentlyWhenSignedOut)
{
    std::unique_ptr<Destinations> destinations = Destinations::on(navigator.currentWidget(), clock);
    QCoro::Task<> editing = destinations->openArticleEditor();
    auto *screen = qobject_cast<ArticleEditorScreen *>(navigator.currentWidget());
    ASSERT_NE(screen, nullptr);
    // Gives work started on opening time to finish, so that the absence of a snack bar below means
    // something.
    runTask(clock, clock.delay(1s));
    EXPECT_EQ(previewText(screen), u"Мәтін енгізілмеген"_s);
    EXPECT_EQ(SnackBarHost::of(screen)->current(), nullptr); // no sign-in page, no message
    EXPECT_EQ(navigator.currentWidget(), screen);

    // The form is empty, so the pop goes through unasked.
    ASSERT_TRUE(navigator.maybePop());
    runTask(clock, std::move(editing));
    EXPECT_EQ(navigator.currentWidget(), navigator.widget(0));
}

TEST_F(ArticleEditorScreenTest, ThePreviewAndTheFieldsFollowTheState)
{
    ArticleEditorState::Services services;
    services.getAuthToken = [] { return ready(std::optional<QString>()); };
    services.primaryBaseUrl = u"https://api.zelmora.test"_s;
    QString clipboard = u"[title]Менің мақалам[/title]\n[!P] Бірінші\n[!P] Екінші"_s;
    ArticleEditorState::Ui overrides;
    // The clipboard is captured by reference, so assigning to it later changes what the next paste
    // reads.
    overrides.clipboardText = [&clipboard] { return clipboard; };
    auto *screen = new ArticleEditorScreen(clock, services, overrides);
    navigator.push(screen);

    screen->findChild<QPushButton *>(u"article-editor-paste"_s)->click();
    EXPECT_EQ(screen->findChild<QLineEdit *>(u"article-editor-title"_s)->text(), u"Менің мақалам"_s);
    auto *list = screen->findChild<EditableSegmentsList *>(u"article-editor-segments"_s);
    ASSERT_NE(list, nullptr);
    EXPECT_NE(list->row(0), nullptr);
    EXPECT_NE(list->row(1), nullptr);

    // An opening tag that is cut off cannot be parsed: the error has to show while the preview
    // still has text.
    clipboard = u"[!"_s;
    screen->findChild<QPushButton *>(u"article-editor-paste"_s)->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(previewText(screen).isEmpty());
    EXPECT_NE(screen->findChild<QWidget *>(u"article-editor-preview-error"_s), nullptr);

    auto *url = screen->findChild<QLineEdit *>(u"article-editor-thumbnail-url"_s);
    auto *thumbnail = screen->findChild<QWidget *>(u"article-editor-thumbnail"_s);
    EXPECT_FALSE(thumbnail->isVisibleTo(screen));
    url->setText(u"/x.png"_s);
    // setText does not emit textEdited, which Qt keeps for edits by the user, so the test emits it
    // to act as typing.
    emit url->textEdited(url->text());
    EXPECT_TRUE(thumbnail->isVisibleTo(screen));
    EXPECT_EQ(screen->state().thumbnailPreviewUrl(), u"https://api.zelmora.test/x.png"_s);
}

TEST_F(ArticleEditorScreenTest, EveryBackKeyAndTheBackArrowAskBeforeAFormWithTextIsDropped)
{
    std::unique_ptr<Destinations> destinations = Destinations::on(navigator.currentWidget(), clock);
    QCoro::Task<> editing = destinations->openArticleEditor();
    QPointer<ArticleEditorScreen> screen = qobject_cast<ArticleEditorScreen *>(navigator.currentWidget());
    ASSERT_NE(screen, nullptr);
    runTask(clock, clock.delay(1s));
    int asked = 0;
    bool leave = false;
    // Takes the place of the question to the user. leave is captured by reference, so the same
    // asker first keeps the page and later, once leave is true, lets it go.
    screen->leaving().setAsker([&]() -> QCoro::Task<bool> {
        ++asked;
        co_return leave;
    });
    auto *title = screen->findChild<QLineEdit *>(u"article-editor-title"_s);
    ASSERT_NE(title, nullptr);
    title->setText(u"Абай жолы"_s);
    emit title->textEdited(title->text());

    const auto key = [&](int code, Qt::KeyboardModifiers modifiers) {
        QKeyEvent press(QEvent::KeyPress, code, modifiers);
        QCoreApplication::sendEvent(title, &press);
    };
    const struct {
        const char *name;
        std::function<void()> press;
    } ways[] = {
        {"Escape", [&] { key(Qt::Key_Escape, Qt::NoModifier); }},
        {"Alt+Left", [&] { key(Qt::Key_Left, Qt::AltModifier); }},
        {"the mouse's back button",
            [&] {
                QMouseEvent back(QEvent::MouseButtonPress, QPointF(20, 200), QPointF(20, 200), Qt::BackButton,
                    Qt::BackButton, Qt::NoModifier);
                QCoreApplication::sendEvent(screen.data(), &back);
            }},
        {"the back arrow", [&] { screen->findChild<GlassIconButton *>(u"article-editor-back"_s)->click(); }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        const int before = asked;
        way.press();
        runTask(clock, clock.delay(10ms));
        // Exactly one more: a key handled both by the field and by the page would ask twice. After
        // the fourth way asked stands at 4.
        EXPECT_EQ(asked, before + 1);
        ASSERT_TRUE(screen);
        EXPECT_EQ(navigator.currentWidget(), screen.data()); // "Қалу": the page and its text stay
        EXPECT_EQ(title->text(), u"Абай жолы"_s);
    }

    leave = true;
    key(Qt::Key_Escape, Qt::NoModifier);
    runTask(clock, std::move(editing));
    EXPECT_EQ(navigator.currentWidget(), navigator.widget(0));

    // An empty form goes at once.
    QCoro::Task<> again = destinations->openArticleEditor();
    auto *empty = qobject_cast<ArticleEditorScreen *>(navigator.currentWidget());
    ASSERT_NE(empty, nullptr);
    // Answers false, so if an empty form did ask, the page would stay and the count would rise.
    empty->leaving().setAsker([&]() -> QCoro::Task<bool> {
        ++asked;
        co_return false;
    });
    const int before = asked;
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(empty, &escape);
    runTask(clock, std::move(again));
    EXPECT_EQ(asked, before);
    EXPECT_EQ(navigator.currentWidget(), navigator.widget(0));
}

} // namespace
} // namespace article_editor_screen_test
