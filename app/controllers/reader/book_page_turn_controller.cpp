/*
 * Forwards page-turn requests and questions to the attached engine and answers false when there is
 * none. The engine is not owned, so its view must detach it before it is destroyed.
 */
#include "app/controllers/reader/book_page_turn_controller.h"

#include "app/controllers/reader/page_turn_engine.h"

bool BookPageTurnController::nextPage()
{
    return m_engine != nullptr && m_engine->turnByController(TurnWay::Forward);
}

bool BookPageTurnController::previousPage()
{
    return m_engine != nullptr && m_engine->turnByController(TurnWay::Backward);
}

bool BookPageTurnController::canTurnNext() const
{
    return m_engine != nullptr && m_engine->canNext();
}

bool BookPageTurnController::canTurnPrevious() const
{
    // Index 0 is the first page, with nothing before it.
    return m_engine != nullptr && m_engine->currentIndex() > 0;
}

bool BookPageTurnController::isTurning() const
{
    return m_engine != nullptr && m_engine->isBusyTurning();
}

void BookPageTurnController::attach(PageTurnEngine *engine)
{
    // Replaces an earlier engine without telling it; that engine's later detach then changes
    // nothing.
    m_engine = engine;
}

void BookPageTurnController::detach(const PageTurnEngine *engine)
{
    if (m_engine == engine)
        m_engine = nullptr;
}
