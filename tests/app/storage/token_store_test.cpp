/*
 * Checks how TokenStore keeps a token in memory for the run and in the keyring across runs, with a
 * flag in the preferences that stops a later run from reading a keyring entry it must not use. The
 * fake keyring can be told to fail reads, writes or removals, and it counts calls to show when
 * memory answered instead. Most cases write through one store and then read through a fresh one,
 * which has no memory of its own. Two cases start reads without awaiting them, to overlap them
 * with each other or with a write.
 */
#include "app/storage/memory_store.h"
#include "app/storage/token_store.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_secure_store.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

namespace {

// Names the token in the keyring and also its plain copy in the preferences.
const QString kAuth = QStringLiteral("auth_token");
// True while the keyring's entry must be ignored. A good write leaves the key absent, not false.
const QString kAuthBlocked = QStringLiteral("native_auth_token_blocked");

// The keyring and the preferences outlive a run; a new TokenStore over them is the next run.
struct TokenStoreTest : testing::Test {
    // Declared first because the keyring's initialiser uses it, and members are initialised in
    // order of declaration.
    FakeClock clock;
    std::shared_ptr<FakeSecureStore> keyring = std::make_shared<FakeSecureStore>(clock);
    std::shared_ptr<MemoryStore> preferences = std::make_shared<MemoryStore>();

    std::unique_ptr<TokenStore> newRun() { return std::make_unique<TokenStore>(keyring, preferences, clock); }
    std::optional<QString> read(TokenStore &store) { return runTask(clock, store.readToken()); }
    void write(TokenStore &store, const QString &value) { runTask(clock, store.writeToken(value)); }
};

QCoro::Task<std::vector<std::optional<QString>>> threeReadsTogether(TokenStore *store)
{
    // All three reads are started before the first is awaited, so they overlap.
    auto a = store->readToken();
    auto b = store->readToken();
    auto c = store->readToken();
    std::vector<std::optional<QString>> results;
    results.push_back(co_await std::move(a));
    results.push_back(co_await std::move(b));
    results.push_back(co_await std::move(c));
    co_return results;
}

} // namespace

TEST_F(TokenStoreTest, BearerPrefixInAnyCaseIsStripped)
{
    // For example, "BeArEr \tabc.def" loses the word and then both the space and the tab. The last
    // value has no prefix and must pass unchanged.
    for (const QString &written : {QStringLiteral("Bearer abc.def"), QStringLiteral("bearer    abc.def"),
             QStringLiteral("  BEARER abc.def  "), QStringLiteral("BeArEr \tabc.def"), QStringLiteral("abc.def")}) {
        SCOPED_TRACE(written.toStdString());
        // Emptied each round, so the token found below comes from this write and not from the one
        // before.
        keyring->secrets.clear();
        auto store = newRun();
        write(*store, written);
        EXPECT_EQ(read(*store), QStringLiteral("abc.def"));
        EXPECT_EQ(keyring->secrets.value(kAuth), QStringLiteral("abc.def"));
        EXPECT_EQ(read(*newRun()), QStringLiteral("abc.def"));
    }
}

TEST_F(TokenStoreTest, BlankAndNoTokenWordsDelete)
{
    // The prefix and the blanks go before the word is judged: "Bearer \t n/a " comes down to "n/a"
    // and so deletes.
    for (const QString &written : {QString(), QStringLiteral("   "), QStringLiteral("null"), QStringLiteral("NULL"),
             QStringLiteral("undefined"), QStringLiteral("None"), QStringLiteral("n/a"), QStringLiteral("N/A"),
             QStringLiteral("Bearer \t n/a "), QStringLiteral("Bearer null")}) {
        SCOPED_TRACE(written.toStdString());
        auto store = newRun();
        // A real token first, so that the second write has something to delete.
        write(*store, QStringLiteral("abc"));
        write(*store, written);
        EXPECT_EQ(read(*store), std::nullopt);
        EXPECT_FALSE(keyring->secrets.contains(kAuth));
        EXPECT_EQ(read(*newRun()), std::nullopt);
    }
}

TEST_F(TokenStoreTest, DeleteSurvivesRestartEvenWhenTheKeyringDeleteFailed)
{
    auto store = newRun();
    write(*store, QStringLiteral("abc"));
    EXPECT_EQ(preferences->getBool(kAuthBlocked), std::nullopt); // clean after a good write

    keyring->failRemoves = true;
    runTask(clock, store->deleteToken());
    EXPECT_EQ(keyring->secrets.value(kAuth), QStringLiteral("abc")); // the keyring still holds it
    EXPECT_EQ(read(*store), std::nullopt);

    auto restarted = newRun();
    // The keyring still holds "abc", so only the flag in the preferences can make this read come
    // back empty.
    EXPECT_EQ(read(*restarted), std::nullopt);
    // A new write lifts the block, and the run after it reads the keyring again.
    write(*restarted, QStringLiteral("def"));
    EXPECT_EQ(read(*restarted), QStringLiteral("def"));
    EXPECT_EQ(read(*newRun()), QStringLiteral("def"));
}

TEST_F(TokenStoreTest, ThreeConcurrentReadsMakeOneKeyringRead)
{
    keyring->secrets.insert(kAuth, QStringLiteral("abc"));
    auto store = newRun();
    const auto results = runTask(clock, threeReadsTogether(store.get()));
    // The second and third reads share the keyring read that the first one began.
    EXPECT_EQ(keyring->readCount, 1);
    for (const auto &result : results)
        EXPECT_EQ(result, QStringLiteral("abc"));
    EXPECT_EQ(read(*store), QStringLiteral("abc"));
    EXPECT_EQ(keyring->readCount, 1); // from memory afterwards
}

TEST_F(TokenStoreTest, PlainCopiesMoveIntoTheKeyring)
{
    // Only a plain copy: it is answered, moved into the keyring and removed.
    runTask(clock, preferences->setString(kAuth, QStringLiteral("Bearer plain")));
    // The prefix is stripped on this path too: "Bearer plain" is both answered and stored as
    // "plain".
    EXPECT_EQ(read(*newRun()), QStringLiteral("plain"));
    EXPECT_EQ(keyring->secrets.value(kAuth), QStringLiteral("plain"));
    EXPECT_FALSE(preferences->getKeys().contains(kAuth));

    // Both: the keyring wins and the plain copy goes.
    runTask(clock, preferences->setString(kAuth, QStringLiteral("stale")));
    EXPECT_EQ(read(*newRun()), QStringLiteral("plain"));
    EXPECT_FALSE(preferences->getKeys().contains(kAuth));
}

TEST_F(TokenStoreTest, KeyringFailuresKeepTheTokenForThisRunOnly)
{
    // One failed write is retried after a pause and then succeeds.
    keyring->failingWrites = 1;
    auto store = newRun();
    write(*store, QStringLiteral("abc"));
    // One failed attempt and one good one; the retry leaves no flag behind.
    EXPECT_EQ(keyring->writeCount, 2);
    EXPECT_EQ(preferences->getBool(kAuthBlocked), std::nullopt);
    EXPECT_EQ(read(*newRun()), QStringLiteral("abc"));

    // Two failed writes: memory serves this run, the next run reads nothing stale.
    keyring->failingWrites = 2;
    // Both attempts fail here, so the new token exists only in this store's memory.
    write(*store, QStringLiteral("def"));
    EXPECT_EQ(read(*store), QStringLiteral("def"));
    EXPECT_EQ(preferences->getBool(kAuthBlocked), true);
    // The flag makes the next run answer nothing rather than an older token.
    EXPECT_EQ(read(*newRun()), std::nullopt);
}

TEST_F(TokenStoreTest, UnreachableKeyringOnReadIsRetriedAtTheNextRead)
{
    keyring->secrets.insert(kAuth, QStringLiteral("abc"));
    keyring->failReads = true;
    auto store = newRun();
    // The failure reads as no token but is not remembered as one, or the next read would never ask
    // the keyring again.
    EXPECT_EQ(read(*store), std::nullopt);
    keyring->failReads = false;
    EXPECT_EQ(read(*store), QStringLiteral("abc"));
    EXPECT_EQ(keyring->readCount, 2);
}

TEST_F(TokenStoreTest, WithoutPreferencesTokensLiveForTheRunOnly)
{
    // Without preferences there is nowhere to keep the flag, and the token stays out of the
    // keyring although that would accept it.
    TokenStore store(keyring, nullptr, clock);
    write(store, QStringLiteral("abc"));
    EXPECT_EQ(read(store), QStringLiteral("abc"));
    EXPECT_TRUE(keyring->secrets.isEmpty());
}

TEST_F(TokenStoreTest, AReadOverlappingAWriteKeepsTheWrittenToken)
{
    // Guards the mend: a slow keyring read must not put the old token back over a newer write.
    keyring->secrets.insert(kAuth, QStringLiteral("old"));
    auto store = newRun();
    // The read starts here but is awaited only after the write has finished, so its result arrives
    // late. It has to answer with the newer token as well as leave it in place.
    auto pendingRead = store->readToken();
    write(*store, QStringLiteral("new"));
    EXPECT_EQ(runTask(clock, std::move(pendingRead)), QStringLiteral("new"));
    EXPECT_EQ(read(*store), QStringLiteral("new"));
}
