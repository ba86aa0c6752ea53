/*
 * Checks how KvStoreFactory picks one store from an ordered list of candidates, each a name and a
 * coroutine that opens a store. A candidate that throws, gives null, refuses a write or reads back
 * something other than what was written is passed over, and a memory store is the last resort. The
 * choice is made once: callers that arrive during it and callers that come later get the same
 * pointer. The tests compare pointers and count openings to see which candidate was chosen.
 */
#include "app/storage/kv_store_factory.h"
#include "app/storage/memory_store.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

namespace {

// A memory store that can refuse writes or read back something else, as a broken back end would.
class FaultyStore : public MemoryStore {
public:
    // RefusesWrites answers false and stores nothing. ReadsBackOther accepts the write, so only
    // comparing the value read with the value written reveals it.
    enum class Fault { None, RefusesWrites, ReadsBackOther };
    explicit FaultyStore(Fault fault)
        : m_fault(fault)
    {
    }
    QCoro::Task<bool> setString(QString key, QString value) override
    {
        if (m_fault == Fault::RefusesWrites)
            co_return false;
        co_return co_await MemoryStore::setString(key, value);
    }
    std::optional<QString> getString(const QString &key) const override
    {
        if (m_fault == Fault::ReadsBackOther)
            return QStringLiteral("something else");
        return MemoryStore::getString(key);
    }

private:
    Fault m_fault;
};

// The counter is held by pointer and must outlive the factory. A coroutine lambda's captures live
// in the lambda object and not in the coroutine frame, so the candidate must also stay alive until
// its task is done.
KvStoreFactory::Candidate candidate(const char *name, std::shared_ptr<KvStore> store, int *opens = nullptr)
{
    return {QString::fromLatin1(name), [store, opens]() -> QCoro::Task<std::shared_ptr<KvStore>> {
                if (opens)
                    ++*opens;
                co_return store;
            }};
}

QCoro::Task<std::pair<std::shared_ptr<KvStore>, std::shared_ptr<KvStore>>> twoCallsTogether(KvStoreFactory *factory)
{
    // QCoro tasks start running when called, so both calls are under way before either is awaited.
    // Awaiting the first before making the second would test two calls in a row instead.
    QCoro::Task<std::shared_ptr<KvStore>> first = factory->createStore();
    QCoro::Task<std::shared_ptr<KvStore>> second = factory->createStore();
    std::shared_ptr<KvStore> a = co_await std::move(first);
    std::shared_ptr<KvStore> b = co_await std::move(second);
    co_return std::make_pair(a, b);
}

} // namespace

TEST(KvStoreFactory, ConcurrentCallersShareOneChoiceAndTheProbeKeyIsGone)
{
    FakeClock clock;
    int opens = 0;
    Clock *clockPtr = &clock;
    auto store = std::make_shared<MemoryStore>();
    // The candidate takes a turn of the event loop, so the second caller arrives while the first choice runs.
    KvStoreFactory factory(
        clock, {{QStringLiteral("slow"), [&opens, clockPtr, store]() -> QCoro::Task<std::shared_ptr<KvStore>> {
                     ++opens;
                     co_await clockPtr->delay(std::chrono::milliseconds(10));
                     co_return store;
                 }}});

    const auto [a, b] = runTask(clock, twoCallsTogether(&factory));

    EXPECT_EQ(opens, 1);
    EXPECT_EQ(a, store);
    EXPECT_EQ(b, store);
    EXPECT_TRUE(factory.isReady());
    // The probe is written into the real store, so it has to be removed again from the one that is
    // chosen.
    EXPECT_FALSE(store->getKeys().contains(QStringLiteral("__probe__")));
    // A call after the choice answers with the same store, and the count below shows that the
    // candidate was not opened again.
    EXPECT_EQ(runTask(clock, factory.createStore()), store);
    EXPECT_EQ(opens, 1);
}

TEST(KvStoreFactory, RejectedCandidatesFallThroughToTheNextAndFinallyToMemory)
{
    FakeClock clock;
    auto refusing = std::make_shared<FaultyStore>(FaultyStore::Fault::RefusesWrites);
    auto misreading = std::make_shared<FaultyStore>(FaultyStore::Fault::ReadsBackOther);
    auto good = std::make_shared<MemoryStore>();
    KvStoreFactory::Candidate throwing {QStringLiteral("throwing"), []() -> QCoro::Task<std::shared_ptr<KvStore>> {
                                            throw std::runtime_error("no storage here");
                                            // Never reached, but it makes the lambda a coroutine:
                                            // the exception is kept in the task and comes out at
                                            // co_await, not from the call itself.
                                            co_return std::shared_ptr<KvStore>();
                                        }};

    KvStoreFactory withGoodLast(clock,
        {throwing, candidate("refusing", refusing), candidate("misreading", misreading), candidate("good", good)});
    EXPECT_EQ(runTask(clock, withGoodLast.createStore()), good);

    // A count of 1 shows that the factory got past the throwing and refusing candidates and opened
    // this one once.
    int nullOpens = 0;
    KvStoreFactory allRejected(clock,
        {throwing, candidate("refusing", refusing), candidate("null", nullptr, &nullOpens),
            candidate("misreading", misreading)});
    const std::shared_ptr<KvStore> chosen = runTask(clock, allRejected.createStore());
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(nullOpens, 1);
    EXPECT_NE(chosen, refusing);
    EXPECT_NE(chosen, misreading);
    // FaultyStore is itself a MemoryStore, so this cast would accept the rejected stores too; the
    // two comparisons above rule them out.
    EXPECT_NE(std::dynamic_pointer_cast<MemoryStore>(chosen), nullptr);
    EXPECT_TRUE(allRejected.isReady());
    // The memory store works for the rest of the run.
    EXPECT_TRUE(runTask(clock, chosen->setString(QStringLiteral("k"), QStringLiteral("v"))));
    EXPECT_EQ(chosen->getString(QStringLiteral("k")), QStringLiteral("v"));
}
