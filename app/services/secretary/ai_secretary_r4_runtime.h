#pragma once

#include <QString>
#include <QStringList>

// The speech recogniser's client, whose channel form derives from it, with the two text tools the secretary
// offers without a model or the network. The tools are pure and any thread may call them.
class AiSecretaryR4Runtime {
public:
    virtual ~AiSecretaryR4Runtime() = 0;

    // The text without filler words and stammered repeats, its marks tidied, sentences capitalised and a final
    // mark added; "" when nothing is left.
    static QString defaultCleanupTranscript(const QString &text);
    // The cleaned text cut to at most five of its sentences, spread evenly over it; "" when nothing is left.
    static QString defaultSummarizeTranscript(const QString &text);

protected:
    AiSecretaryR4Runtime() = default;
    AiSecretaryR4Runtime(const AiSecretaryR4Runtime &) = default;
    AiSecretaryR4Runtime &operator=(const AiSecretaryR4Runtime &) = default;

private:
    // The filler expressions in Cyrillic and in Zaze, longest first; built once.
    static const QStringList &allFillers();
};
