/*
 * Decides from one set of inputs whether the dock, the orb or neither shows. The constructor makes
 * both hidden and connects them to the actions; each update() then asks placement(), feeds the one
 * that shows with its inputs and hides the other. The hidden one is not fed, so it gets its
 * current values only when its turn comes.
 */
#include "app/widgets/reader/reader_read_aloud_layer.h"

#include "app/widgets/read_aloud/draggable_tts_dock.h"
#include "app/widgets/read_aloud/glass_read_aloud_orb.h"
#include "app/widgets/read_aloud/read_aloud_floating_texts.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"

using namespace Qt::StringLiterals;

ReaderReadAloudLayer::ReaderReadAloudLayer(QWidget *area, Clock &clock, HapticFeedback &haptics, Actions actions)
    : QObject(area)
    , m_orb(new GlassReadAloudOrb(clock, haptics, area))
{
    m_orb->setObjectName(u"tts-orb"_s);
    m_orb->setOnTap(actions.orbTap);
    m_orb->setOnPositionChanged(actions.orbMoved);
    m_orb->hide();
    m_player = new ReaderTtsMiniPlayer({}, actions.player);
    m_dock = new DraggableTtsDock(m_player, clock, haptics, area);
    m_dock->setObjectName(u"tts-dock"_s);
    m_dock->setMaxWidth(kDockMaxWidth);
    m_dock->setOnPositionChanged(actions.dockMoved);
    m_dock->hide();
}

ReaderReadAloudLayer::~ReaderReadAloudLayer() = default;

ReaderReadAloudLayer::Shown ReaderReadAloudLayer::placement(const Inputs &inputs)
{
    // Tested first, so these hide the dock even while the engine is reading.
    if (!inputs.hasReader || inputs.bulkDelete || inputs.exporting)
        return Shown::None;
    // Comes before the test for segments, so the dock can show for a book that has none.
    if (inputs.state.isActive() || inputs.state.phase == ZelmoraTtsPlaybackPhase::error)
        return Shown::Dock;
    return inputs.hasSegments ? Shown::Orb : Shown::None;
}

double ReaderReadAloudLayer::bottomReserve(const Inputs &inputs)
{
    // The reserves add up: with both shown the dock keeps 76 + 68 = 144 clear; a book of one page
    // has no page dock and adds nothing for it.
    double reserve = 0;
    if (inputs.controlsShown && inputs.pageMode && inputs.pageCount >= 2)
        reserve += kPageDockReserve;
    if (inputs.pendingEdits && inputs.canEdit)
        reserve += kSubmitReserve;
    return reserve;
}

void ReaderReadAloudLayer::update(const Inputs &inputs)
{
    // The pointers are weak and turn null once the area has deleted its children.
    if (!m_orb || !m_dock)
        return;
    m_shown = placement(inputs);
    if (m_shown == Shown::Dock) {
        m_player->setLook(inputs.look);
        m_player->setReaderState(inputs.state);
        m_dock->setSafePadding(inputs.safePadding);
        m_dock->setBottomReserve(bottomReserve(inputs));
        // During a drag the position in the inputs may lag behind the pointer and would pull the
        // dock back.
        if (!m_dock->isDragging())
            m_dock->setNormalizedPosition(inputs.dockPosition);
        m_dock->show();
        // Brings the dock above the area's other children.
        m_dock->raise();
    } else {
        m_dock->hide();
    }
    if (m_shown == Shown::Orb) {
        m_orb->setReaderState(inputs.state);
        m_orb->setDark(inputs.look.dark);
        m_orb->setSafePadding(inputs.safePadding);
        m_orb->setSemanticLabel(
            ZazeTextTransformer::transformText(ReadAloudFloatingTexts::listen, inputs.look.useZaze));
        if (!m_orb->isDragging())
            m_orb->setNormalizedPosition(inputs.orbPosition);
        m_orb->show();
        m_orb->raise();
    } else {
        m_orb->hide();
    }
}
