/*
 * Sign-in objects from the factory keep no state of their own: each reads the script and counts
 * its calls in the FakeGoogleSignIn behind it, so a test can change the outcome between calls.
 */
#include "tests/support/fake_google_sign_in.h"

namespace {

class ScriptedGoogleSignIn final : public GoogleSignIn {
public:
    explicit ScriptedGoogleSignIn(FakeGoogleSignIn &script)
        : m_script(script)
    {
    }

    QCoro::Task<> signOut() override
    {
        ++m_script.signOuts;
        co_return;
    }

    QCoro::Task<std::optional<GoogleSignInAccount>> signIn() override
    {
        ++m_script.signIns;
        // A failure wins over an account, and the attempt is counted either way.
        if (m_script.failure)
            std::rethrow_exception(m_script.failure);
        std::optional<GoogleSignInAccount> account = m_script.account;
        co_return account;
    }

private:
    FakeGoogleSignIn &m_script;
};

} // namespace

GoogleSignInFactory FakeGoogleSignIn::factory()
{
    // Captures this, so the fake must outlive the factory and its objects.
    return [this](GoogleSignInConfig config) -> std::unique_ptr<GoogleSignIn> {
        configs.push_back(std::move(config));
        return std::make_unique<ScriptedGoogleSignIn>(*this);
    };
}
