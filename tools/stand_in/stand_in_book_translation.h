#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class BackendStandIn;

// The book translation workflow for the stand-in: three topics, a book search over the catalogue's titles, and
// jobs started by POST that move one step each time the list is asked (queued, then running at a third and two
// thirds, then completed with a translated title).
class StandInBookTranslation {
public:
    // The catalogue's books, by identifier and title, for the search.
    StandInBookTranslation(QStringList bookIds, QStringList bookTitles);
    ~StandInBookTranslation();

    // Routes the workflow's endpoints onto the stand-in; the jobs live as long as this object's routes.
    void serve(BackendStandIn &backEnd) const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};
