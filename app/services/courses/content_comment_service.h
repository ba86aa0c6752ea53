#pragma once

#include "app/models/courses/content_comment.h"
#include "app/services/courses/course_api_client.h"

#include <QList>
#include <QString>
#include <memory>
#include <qcoro/qcorotask.h>

// The comments of one lesson: list, add, like and unlike. Each operation sends one request; every failure is
// thrown with the operation's prefix, so a refused status carries it twice.
class ContentCommentService {
public:
    using Context = CourseApiClient::Context;

    static inline const QString kContentPath = QStringLiteral("/api/CourseContent/");
    static inline const QString kCommentsPath = QStringLiteral("/api/Comments/");

    // users: the user service asked for tokens (a new one when null).
    explicit ContentCommentService(Context context = Context::process(),
        std::unique_ptr<HttpClient> transport = nullptr, std::unique_ptr<UserService> users = nullptr);
    ~ContentCommentService();
    ContentCommentService(const ContentCommentService &) = delete;
    ContentCommentService &operator=(const ContentCommentService &) = delete;

    void dispose();

    QCoro::Task<QList<ContentComment>> getContentComments(QString contentId);
    // Always sent as a statement, not a question.
    QCoro::Task<ContentComment> addContentComment(QString content, QString contentId);
    QCoro::Task<> likeComment(QString commentId);
    QCoro::Task<> unlikeComment(QString commentId);

private:
    QCoro::Task<HttpHeaders> buildHeaders();
    // Sends once; a status outside the accepted ones fails with the prefix and the status.
    QCoro::Task<HttpResponse> exchange(
        QByteArray method, std::optional<QUrl> url, QByteArray body, QString prefix, QList<int> accepted);

    CourseApiClient m_api;
};
