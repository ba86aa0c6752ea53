#include "app/widgets/kit/navigator.h"
#include "tests/support/fake_clock.h"
#include "tests/support/run_task.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

class NavigatorTest : public testing::Test {
protected:
    NavigatorTest()
    {
        navigator.addWidget(new QWidget);
        navigator.show();
    }

    QVariant finish(QCoro::Task<QVariant> &task)
    {
        runPendingEvents();
        EXPECT_TRUE(task.isReady());
        return runTask(clock, std::move(task));
    }

    FakeClock clock;
    Navigator navigator;
};

TEST_F(NavigatorTest, APushedPageHandsItsResultToTheWaiterAfterItsHandler)
{
    auto *page = new QWidget;
    auto *inner = new QWidget(page);
    QCoro::Task<QVariant> waiting = navigator.pushForResult(page);
    EXPECT_EQ(navigator.currentWidget(), page);

    EXPECT_TRUE(navigator.pop(inner, true)); // any widget inside the page closes it
    EXPECT_FALSE(waiting.isReady()); // the waiter goes on only on the next turn
    EXPECT_TRUE(Navigator::isPopped(inner));
    EXPECT_EQ(finish(waiting), QVariant(true));
    EXPECT_EQ(navigator.count(), 1);
    EXPECT_FALSE(navigator.pop(navigator.currentWidget())); // the first page stays
}

// A page that closes as it is shown, as the download page does for a book already on the device.
class ClosesWhenShown : public QWidget {
protected:
    void showEvent(QShowEvent *event) override
    {
        QWidget::showEvent(event);
        Navigator::closePage(this, QStringLiteral("at once"));
    }
};

// Found by the random walk (seed 3): a book opened from the profile's reading sheet crashed the navigator, which
// looked up the route of a page that had already closed while it was being pushed.
// A sheet or overlay lies on the window beside the navigator, not inside it: a page opened from it still finds the
// window's navigator (the hub's tools sheet opened nothing before).
TEST(NavigatorOf, AWidgetOverThePagesFindsTheWindowsNavigator)
{
    QWidget window;
    auto *navigator = new Navigator(&window);
    auto *page = new QWidget;
    navigator->addWidget(page);
    auto *sheet = new QWidget(&window);
    auto *inSheet = new QWidget(sheet);
    EXPECT_EQ(Navigator::of(page), navigator);
    EXPECT_EQ(Navigator::of(inSheet), navigator);
    QWidget alone;
    EXPECT_EQ(Navigator::of(&alone), nullptr);
    EXPECT_EQ(Navigator::of(new QWidget(&alone)), nullptr);
}

TEST_F(NavigatorTest, APageThatClosesWhileItIsPushedStillHandsOverItsResult)
{
    QPointer<QWidget> page = new ClosesWhenShown;
    QCoro::Task<QVariant> waiting = navigator.pushForResult(page);
    EXPECT_EQ(finish(waiting), QVariant(QStringLiteral("at once")));
    EXPECT_EQ(navigator.count(), 1);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(page);
}

TEST_F(NavigatorTest, BackPopsWithoutAResultUnlessTheGuardRefuses)
{
    const struct {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } rows[] = {{"escape", Qt::Key_Escape, Qt::NoModifier}, {"altLeft", Qt::Key_Left, Qt::AltModifier}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        auto *page = new QWidget;
        auto *field = new QLineEdit(page);
        bool allow = false;
        navigator.setPopGuard(page, [&allow] { return allow; });
        QCoro::Task<QVariant> waiting = navigator.pushForResult(page);
        QKeyEvent refused(QEvent::KeyPress, row.key, row.modifiers);
        QApplication::sendEvent(field, &refused);
        runPendingEvents();
        EXPECT_EQ(navigator.currentWidget(), page);
        allow = true;
        QKeyEvent allowed(QEvent::KeyPress, row.key, row.modifiers);
        QApplication::sendEvent(field, &allowed);
        EXPECT_FALSE(finish(waiting).isValid());
    }
}

TEST_F(NavigatorTest, APageDeletedOrANavigatorGoneEndsTheWaitWithoutAResult)
{
    auto *page = new QWidget;
    QCoro::Task<QVariant> waiting = navigator.pushForResult(page);
    delete page;
    EXPECT_FALSE(finish(waiting).isValid());

    auto *other = new Navigator;
    QCoro::Task<QVariant> orphan = other->pushForResult(new QWidget);
    delete other;
    EXPECT_FALSE(finish(orphan).isValid());
}

} // namespace
