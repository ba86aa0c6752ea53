#pragma once

#include <QByteArray>
#include <QStringList>

// A certificate authority made when the test program runs, so test servers get certificates that only test
// clients trust. Keys are EC P-256: quick to make.
class TestCertificateAuthority {
public:
    struct Issued {
        QByteArray certificatePem;
        QByteArray privateKeyPem;
    };

    TestCertificateAuthority();
    ~TestCertificateAuthority();
    TestCertificateAuthority(const TestCertificateAuthority &) = delete;
    TestCertificateAuthority &operator=(const TestCertificateAuthority &) = delete;

    // One authority per test program.
    static const TestCertificateAuthority &shared();

    QByteArray certificatePem() const { return m_issued.certificatePem; }
    // A server certificate for these names (host names, or IP literals) signed by this authority.
    Issued issueServerCertificate(const QStringList &names) const;

private:
    Issued m_issued;
};
