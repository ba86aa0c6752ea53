/*
 * Builds real book pages inside a page-turn view and checks that a page body offers scrolling only
 * when its text is taller than the page. The fixture gives the view a callback that turns lists of
 * strings into segment widgets and wraps them in a page. The test then looks the pages up by
 * object name and reads the state of their scroll areas.
 */
#include "app/controllers/reader/book_page_turn_controller.h"
#include "app/widgets/reader/book_page_turn_view.h"
#include "app/widgets/reader/book_page_view.h"
#include "app/widgets/reader/reader_segment_factory.h"
#include "app/widgets/reader/reader_segment_view.h"
#include "tests/support/fake_audio_player.h"
#include "tests/support/fake_clock.h"
#include "tests/support/run_task.h"

#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

Segment paragraph(const QString &text)
{
    ordered_json json = ordered_json::object();
    json["type"] = "paragraph";
    json["text"] = text.toStdString();
    return Segment::fromJson(json);
}

const QString kWords = u"адам құқықтарына деген елемеушілік, менсінбеушілік адам баласы арының зығырданын "
                       u"қайнататын тағылық жағдайға әкеліп соғатынына және дүние жүзі адамдары сөз бен "
                       u"наным-сенім бостандықтарына ие болып, үрей мен мұқтаждықтан ада бола алатын ортаны "
                       u"құру – адам баласының жоғары мәртебелі ұмтылысы деп жарияланғанына назар аудара отырып,"_s;

// Pages made on demand by the page-turn view, as the reader makes them: built alone, then placed.
struct PagesFixture {
    // Members are destroyed in reverse order, so the clock and the controller, which the view's
    // options point to, must stay above the view.
    FakeClock clock;
    BookPageTurnController controller;
    std::unique_ptr<BookPageTurnView> view;

    PagesFixture(QList<QList<QString>> pages, QSize size)
    {
        BookPageTurnView::Options options;
        options.pageCount = int(pages.size());
        options.controller = &controller;
        // Holds its own copy of the texts, because the view may call it after the constructor's
        // parameter is gone.
        options.makePage = [pages](int index) -> QWidget * {
            const ReaderSegmentFactory make({});
            QList<QWidget *> body;
            // The size is read before the append, so the segments of a page are numbered 0, 1, 2
            // and so on.
            for (const QString &text : pages[index])
                body.append(make.build(paragraph(text), int(body.size())));
            BookPageView::Content content;
            content.bookTitle = u"Жол кітабы"_s;
            content.number = index + 1;
            content.count = int(pages.size());
            content.paper = QColor(0xFCF9F2);
            content.text = QColor(0x1E1B18);
            return new BookPageView(content, body);
        };
        view = std::make_unique<BookPageTurnView>(
            clock, FakeAudioPlayer::factory(std::make_shared<FakeAudioPlayer::Log>()), options);
        view->resize(size);
        view->show();
        // Geometry and scroll bars settle through queued events, so these run before a test
        // measures anything.
        runPendingEvents();
    }

    QScrollArea *body(int number) const
    {
        QWidget *page = view->findChild<QWidget *>(u"book-page-%1"_s.arg(number));
        // Page names count from one, so index 0 is found as book-page-1. A page that is not there
        // gives null, which the tests assert on first.
        return page ? page->findChild<QScrollArea *>(u"book-page-body"_s) : nullptr;
    }
};

} // namespace

TEST(BookPageView, TheBodyScrollsOnlyWhenItsSegmentsOverfillThePage)
{
    // The reader's page at a 1200 by 800 window: two paragraphs fit; twelve do not.
    PagesFixture fixture({{kWords, kWords.left(120)}, QList<QString>(12, kWords)}, QSize(813, 585));
    QScrollArea *fits = fixture.body(1);
    ASSERT_TRUE(fits);
    EXPECT_TRUE(fits->isVisible());
    EXPECT_FALSE(fits->verticalScrollBar()->isVisible());
    // Equal widths show that no room is kept aside for a hidden scroll bar.
    EXPECT_EQ(fits->viewport()->width(), fits->width());

    QScrollArea *overfilled = fixture.body(2);
    ASSERT_TRUE(overfilled);
    EXPECT_TRUE(overfilled->verticalScrollBar()->isVisible());
    EXPECT_GT(overfilled->verticalScrollBar()->maximum(), 0);
}
