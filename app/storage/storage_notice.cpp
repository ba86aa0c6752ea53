/*
 * Holds one flag and announces its changes, storing before emitting.
 */
#include "app/storage/storage_notice.h"

void StorageNotice::setLimited(bool limited)
{
    if (m_limited == limited)
        return;
    m_limited = limited;
    emit limitedChanged(limited);
}
