#include "app/storage/database_worker.h"

DatabaseWorker::DatabaseWorker()
{
    m_pool.setMaxThreadCount(1);
    // The thread stays for the life of the worker rather than being made again after each idle spell.
    m_pool.setExpiryTimeout(-1);
}

DatabaseWorker::~DatabaseWorker()
{
    m_pool.waitForDone();
}

bool DatabaseWorker::isBusy() const
{
    return m_pool.activeThreadCount() > 0;
}
