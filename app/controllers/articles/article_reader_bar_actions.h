#pragma once

#include "app/controllers/articles/article_reader_sinks.h"
#include "app/utils/json/json.h"

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

class ArticleReadingProgress;
class Clipboard;

// The like, save and share actions of the article reader's action bar. Likes and saves show at once, are kept on
// the device first and then sent to the server, whose answer never undoes the device's mark; every action goes to
// the local action memory, and shares also to the recommendation events. Widget-free; the snack bar it asks for is
// shown by the screen.
class ArticleReaderBarActions : public QObject {
    Q_OBJECT
public:
    enum class Recommendation { Log, Skip };

    static inline const QString kBottomActionsSource = QStringLiteral("article_reader_bottom_actions");
    static inline const QString kArticlePath = QStringLiteral("/zelmora/article/");

    // siteOrigin: the scheme and host of the public site, without a trailing slash.
    ArticleReaderBarActions(ArticleReadingProgress &progress, ArticleReaderSinks sinks, Clipboard &clipboard,
        QString siteOrigin, QObject *parent = nullptr);

    // The device's stored marks, read when the article opened; the buttons work from then on.
    void setActionState(bool liked, bool saved);
    bool isLiked() const { return m_liked; }
    bool isSaved() const { return m_saved; }
    bool isActionStateLoaded() const { return m_actionStateLoaded; }

    QCoro::Task<> toggleLike();
    QCoro::Task<> toggleSaved();
    // Starts the action memory write and, unless skipped, the recommendation event; waits for neither.
    void trackBottomAction(const QString &trigger, const QString &action, const ordered_json &extra,
        const QString &reason, Recommendation recommendation = Recommendation::Log);

    // The article's public link, "?tote=1" added while the Zaze script is on.
    QString shareLink() const;
    // Puts the link on the clipboard, records the share and asks for the snack bar.
    void copyLink();

    // "https://host[:port]" of a base address; empty when it has no host.
    static QString siteOrigin(const QString &baseUrl);

signals:
    void marksChanged();
    void snackRequested(const QString &text, bool isError);

private:
    enum class Mark { Like, Save };
    QCoro::Task<> toggle(Mark mark);

    ArticleReadingProgress &m_progress;
    ArticleReaderSinks m_sinks;
    Clipboard &m_clipboard;
    QString m_siteOrigin;
    bool m_liked = false;
    bool m_saved = false;
    bool m_actionStateLoaded = false;
};
