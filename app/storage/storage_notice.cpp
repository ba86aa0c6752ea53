#include "app/storage/storage_notice.h"

StorageNotice &StorageNotice::instance()
{
    static StorageNotice notice;
    return notice;
}

void StorageNotice::setLimited(bool limited)
{
    if (m_limited == limited)
        return;
    m_limited = limited;
    emit limitedChanged(limited);
}
