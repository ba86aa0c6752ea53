#pragma once

#include "app/models/articles/article_model.h"
#include "app/models/books/book_model.h"
#include "app/models/courses/course.h"

#include <QList>
#include <memory>

// The search corpus: three immutable lists shared by pointer. Two catalogues are equal when each of their lists is
// the same list object, so one rebuilt from the same lists is unchanged and one holding any new list has changed.
struct HomeSearchCatalog {
    std::shared_ptr<const QList<ArticleModel>> articles = std::make_shared<const QList<ArticleModel>>();
    std::shared_ptr<const QList<BookModel>> books = std::make_shared<const QList<BookModel>>();
    std::shared_ptr<const QList<Course>> courses = std::make_shared<const QList<Course>>();

    bool operator==(const HomeSearchCatalog &) const = default;
};
