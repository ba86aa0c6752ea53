#pragma once

#include "app/controllers/ai_hub/ai_hub_state.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class AiHubController;
class BusyRing;
class PictureSourceLoader;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class ZazeText;

// The hub's error box: a pale red panel with an error icon and the message in dark red.
QWidget *buildAiHubErrorBanner(const QString &message, const QString &objectName = QStringLiteral("ai-hub-error"));

// The book translation mode in the hub's sheet: the book search with its results and chosen book, the topics,
// the typed request and instructions, the three actions and the running and finished jobs. Its inputs live as
// long as the sheet, so typing keeps focus; the rest follows the hub's state.
class AiBookTranslationMode : public QWidget {
    Q_OBJECT

public:
    // pictures: the covers' loader; null draws the cover stub.
    AiBookTranslationMode(AiHubController &controller, PictureSourceLoader *pictures, QWidget *parent = nullptr);

    // Shows the hub's state: the inputs when the state changed them, and the parts that depend on the rest.
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // What the rebuilt parts show; the inputs are left out, so typing rebuilds nothing.
    struct Shown {
        bool open = false;
        std::optional<AiBookSearchResult> chosen;
        std::optional<QString> searchError;
        QList<AiBookSearchResult> results;
        QList<AiBookTranslationTopic> topics;
        std::optional<AiBookTranslationTopic> topic;
        std::optional<QString> jobsError;
        QList<AiBookTranslationJob> jobs;
        std::optional<qint64> limit;
        bool operator==(const Shown &) const = default;
    };

    void buildForm();
    void pushInputs();
    void rebuildParts(const Shown &shown);
    QWidget *jobsSection(const QString &title, const QString &subtitle, const QString &empty,
        const QList<AiBookTranslationJob> &jobs, const QString &name);
    QWidget *jobTile(const AiBookTranslationJob &job);
    QWidget *chosenCard(const AiBookSearchResult &book);
    QWidget *resultTile(const AiBookSearchResult &result, bool chosen);
    QWidget *cover(const std::optional<QString> &url, QSize size);

    QPointer<AiHubController> m_hub;
    PictureSourceLoader *m_pictures;
    std::optional<Shown> m_shown;
    bool m_syncing = false;
    QVBoxLayout *m_column;
    QWidget *m_closed = nullptr;
    QWidget *m_form = nullptr;
    QLineEdit *m_search = nullptr;
    QPlainTextEdit *m_request = nullptr;
    QPlainTextEdit *m_instructions = nullptr;
    ZazeText *m_counter = nullptr;
    QPushButton *m_searchButton = nullptr;
    QPushButton *m_send = nullptr;
    QPushButton *m_refresh = nullptr;
    BusyRing *m_searchBusy = nullptr;
    BusyRing *m_sendBusy = nullptr;
    BusyRing *m_refreshBusy = nullptr;
    QVBoxLayout *m_top = nullptr;
    QVBoxLayout *m_topics = nullptr;
    QVBoxLayout *m_bottom = nullptr;
};
