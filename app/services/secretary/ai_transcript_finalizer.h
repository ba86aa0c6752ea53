#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

class KazakhTranscriptModel;
class OfflineTranscriptEditor;

// Turns a raw transcript into the text the user sees: phrase repairs, spelling, then sentence marks and capitals
// line by line, from the three text assets. The assets are read once per process (the first calls share the
// read); every call builds the editor and the model anew on a worker thread, so the UI thread never decompresses
// the model or runs the network. Any failure empties the cached assets, so a restored file is read again.
class AiTranscriptFinalizer {
public:
    // The assets as read, plus the text of one call.
    struct AssetSet {
        QByteArray model;
        QString manifest;
        QString rules;
        QString text;
    };
    // Reads one asset by its key (on a worker thread).
    using AssetReader = std::function<QByteArray(const QString &key)>;

    static const QString kModelKey;
    static const QString kManifestKey;
    static const QString kRulesKey;

    // "" at once for a blank text; otherwise the formatted text, or the first failure of the read, the checks,
    // the model or the worker.
    static QCoro::Task<QString> format(QString text);

    // Test hooks: the reader used in place of the asset bundle (none for the bundle), forgetting the cached assets,
    // and a probe run on the worker before it formats.
    static void setAssetReader(AssetReader reader);
    static void forgetAssets();
    static void setWorkerProbe(std::function<void()> probe);

    // The worker's entry: checks the manifest, builds the editor and the model, formats message.text.
    static QString _formatOfflineTranscript(const AssetSet &message);

private:
    // The three reads, on a worker.
    static QCoro::Task<AssetSet> _load();
    // _load into the cache.
    static QCoro::Task<> _fill();
};

// Repair, spelling over the whole text, then rule pass, model pass and rule pass on every line.
QString formatKazakhTranscript(
    const KazakhTranscriptModel &model, const OfflineTranscriptEditor &editor, const QString &text);
