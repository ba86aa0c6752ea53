#pragma once

#include <QString>
#include <optional>

class AiSecretaryModelService;

// What the speech recognition model card shows, worked out from the service's state so that the card itself only
// draws it (and the gallery can draw it from fixture facts).
struct AiSecretaryModelPanelState {
    // The service's state as the card reads it.
    struct Facts {
        bool installed = false;
        bool localRuntimeAvailable = false;
        bool available = false;
        qint64 availableSizeBytes = 0;
        bool availableRuntimeSupported = false;
        bool incompatibleUpdate = false;
        bool needsUpdate = false;
        bool canDownloadAvailable = false;
        bool updatePending = false;
        bool busy = false;
        bool switching = false;
        bool downloading = false;
        double downloadProgress = 0.0;
        std::optional<QString> error;
    };

    QString status;
    QString explanation;
    bool updateAvailable = false; // "Жаңарту қолжетімді"
    std::optional<QString> fileSize; // "Файл көлемі: 150.0 МБ"
    bool showProgress = false;
    std::optional<double> progress; // none: indeterminate
    QString mainLabel;
    bool mainEnabled = false;
    std::optional<QString> note;
    std::optional<QString> incompatibleNote;
    std::optional<QString> error; // already the user's text
    bool checkEnabled = false;

    static AiSecretaryModelPanelState from(const Facts &facts);
    static Facts factsOf(const AiSecretaryModelService &service);
};
