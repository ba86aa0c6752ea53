#include "app/widgets/kit/navigator.h"
#include "app/shell/unsaved_work_closer.h"
#include "app/utils/async/completion_gate.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A page that may hold unsaved work and asks, when closing the window would lose it, until the test answers.
class WorkPage : public QWidget {
public:
    WorkPage(QString name, bool holds, QStringList &asked)
        : m_name(std::move(name))
        , m_holds(holds)
        , m_asked(asked)
    {
    }

    bool holdsUnsavedWork() const { return m_holds; }
    QCoro::Task<bool> askBeforeLeaving()
    {
        // Which page asked, and whether it was the page on top while it asked.
        Navigator *navigator = Navigator::of(this);
        m_asked.append(m_name + (navigator && navigator->currentWidget() == this ? QString() : QStringLiteral("?")));
        const auto gate = m_gate = std::make_shared<CompletionGate>();
        co_await gate->wait();
        co_return m_letGo;
    }
    // The person's answer to the open question: let the work go, or stay.
    void answer(bool letGo)
    {
        m_letGo = letGo;
        m_holds = !letGo;
        if (const std::shared_ptr<CompletionGate> gate = std::exchange(m_gate, {}))
            gate->open();
    }

private:
    QString m_name;
    bool m_holds;
    QStringList &m_asked;
    bool m_letGo = false;
    std::shared_ptr<CompletionGate> m_gate;
};

class UnsavedWorkCloserTest : public testing::Test {
protected:
    UnsavedWorkCloserTest()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(navigator);
        navigator->addWidget(new QWidget);
        closer = new UnsavedWorkCloser(*navigator);
        window.show();
    }

    WorkPage *push(const QString &name, bool holds)
    {
        auto *page = new WorkPage(name, holds, asked);
        navigator->push(page);
        navigator->setUnsavedWork(page, Navigator::unsavedWorkOf(page));
        return page;
    }

    QStringList asked;
    QWidget window;
    Navigator *navigator = new Navigator;
    UnsavedWorkCloser *closer = nullptr;
};

} // namespace

TEST_F(UnsavedWorkCloserTest, TheWindowClosesAtOnceWhenNoPageHoldsUnsavedWork)
{
    push(QStringLiteral("reader"), false);
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(UnsavedWorkCloserTest, EachPageWithUnsavedWorkAsksOnTopFromTheTopDownAndStayingKeepsTheWindow)
{
    QPointer<WorkPage> editor = push(QStringLiteral("editor"), true);
    QPointer<WorkPage> list = push(QStringLiteral("list"), false);
    QPointer<WorkPage> reader = push(QStringLiteral("reader"), true);

    EXPECT_FALSE(window.close());
    EXPECT_EQ(asked, QStringList {QStringLiteral("reader")});
    EXPECT_FALSE(window.close()) << "a second close while the question is open";
    EXPECT_EQ(asked.size(), 1);

    reader->answer(true);
    // The reader let go and closed; the list over the editor closed so that the editor asks on top.
    EXPECT_TRUE(Navigator::isPopped(reader) && Navigator::isPopped(list));
    EXPECT_EQ(asked, (QStringList {QStringLiteral("reader"), QStringLiteral("editor")}));

    editor->answer(false);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(navigator->currentWidget(), editor.data());
    EXPECT_FALSE(Navigator::isPopped(editor));

    // The work is still there, so the next close asks again.
    EXPECT_FALSE(window.close());
    EXPECT_EQ(asked.size(), 3);
    editor->answer(true);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(UnsavedWorkCloserTest, TheSessionEndWaitsForTheQuestionsOnlyWhenItLetsTheProgramAsk)
{
    QPointer<WorkPage> secretary = push(QStringLiteral("secretary"), true);
    EXPECT_TRUE(closer->allowSessionEnd(false));
    EXPECT_TRUE(asked.isEmpty()) << "nothing can be asked";

    QTimer::singleShot(0, secretary, [secretary] { secretary->answer(false); });
    EXPECT_FALSE(closer->allowSessionEnd(true));
    EXPECT_EQ(asked, QStringList {QStringLiteral("secretary")});
    EXPECT_TRUE(window.isVisible());

    QTimer::singleShot(0, secretary, [secretary] { secretary->answer(true); });
    EXPECT_TRUE(closer->allowSessionEnd(true));
    EXPECT_TRUE(!secretary || Navigator::isPopped(secretary));
}
