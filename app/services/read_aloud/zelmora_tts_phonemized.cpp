/*
 * Moves the two lists in and checks, in debug builds only, that they are equally long; the empty
 * result is one shared static.
 */
#include "app/services/read_aloud/zelmora_tts_phonemized.h"

ZelmoraTtsPhonemized::ZelmoraTtsPhonemized(QList<int> tokenIds, QList<int> stress)
    : m_tokenIds(std::move(tokenIds))
    , m_stress(std::move(stress))
{
    Q_ASSERT(m_tokenIds.size() == m_stress.size());
}

const ZelmoraTtsPhonemized &ZelmoraTtsPhonemized::empty()
{
    static const ZelmoraTtsPhonemized result;
    return result;
}
