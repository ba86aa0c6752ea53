/*
 * Makes the author circles section from a fixed list of names, either filled or held in its
 * loading row. section() gives the widget two callbacks: answer() supplies the circles or waits
 * without end, and noPortrait() finds no picture for a name, so the circles have their initials to
 * show.
 */
#include "gallery_authors.h"

#include "app/platform/system/system_clock.h"
#include "app/utils/async/completion_gate.h"
#include "app/utils/authors/author_catalog_fallback.h"
#include "app/widgets/authors/author_circles_section.h"

using namespace Qt::StringLiterals;

namespace galleryAuthors {

namespace {

AuthorCirclesResponse fixtureCircles()
{
    const QStringList names {u"Абай Құнанбайұлы"_s, u"Мұхтар Әуезов"_s, u"Мағжан Жұмабаев"_s, u"Ахмет Байтұрсынұлы"_s,
        u"Ілияс Жансүгіров"_s, u"Сәкен Сейфуллин"_s, u"Ғабит Мүсірепов"_s, u"Жүсіпбек Аймауытұлы"_s,
        u"Бейімбет Майлин"_s, u"Шәкәрім Құдайбердіұлы"_s, u"Қадыр Мырза Әли"_s, u"Мұқағали Мақатаев"_s};
    AuthorCirclesResponse response;
    response.displayTitle = u"Қазақ әдебиетінің көрнекті авторлары"_s;
    response.totalAuthorsInPool = 64;
    for (qsizetype i = 0; i < names.size(); ++i) {
        // The two numbers at the end vary with the index. The first is 0 when i % 3 is 2 and 1 + i
        // % 4 otherwise, so it starts 1, 2, 0, 4, 1, 0; the second is 2 at indexes 0, 5 and 10,
        // and 0 elsewhere.
        response.authors += AuthorCircleItem {names[i], AuthorCatalogFallback::buildInitials(names[i]), std::nullopt,
            i % 3 == 2 ? 0 : 1 + i % 4, i % 5 == 0 ? 2 : 0};
    }
    // Counted after the loop: 12 visible out of a pool of 64.
    response.visibleCount = response.authors.size();
    return response;
}

QCoro::Task<AuthorCirclesResponse> answer(bool loading)
{
    if (loading) {
        // The loading row stays; the gate is never destroyed, so the wait stays parked to the end of the run.
        static CompletionGate &never = *new CompletionGate;
        co_await never.wait();
    }
    co_return fixtureCircles();
}

QCoro::Task<std::optional<QString>> noPortrait()
{
    co_return std::nullopt;
}

} // namespace

QWidget *section(State state, QWidget *page)
{
    static SystemClock clock;
    const bool loading = state == State::Loading;
    // The circles callback ignores category, limit and books, so repeated requests give the same
    // list or the same wait.
    AuthorCirclesSectionDependencies dependencies {clock,
        [loading](std::optional<QString>, int, QList<BookModel>, int) { return answer(loading); },
        [](QString) { return noPortrait(); }};
    return new AuthorCirclesSection(dependencies, u"Қазақ әдебиеті"_s, {}, {}, page);
}

} // namespace galleryAuthors
