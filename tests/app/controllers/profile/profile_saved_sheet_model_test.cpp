/*
 * Checks that the saved sheet derives its sections and count from the entries still in it, so a
 * section goes once its last entry is removed.
 */
#include "app/controllers/profile/profile_saved_sheet_model.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(ProfileSavedSheetModel, RemovingTheLastArticleKeepsTheBooksSection)
{
    BookModel book;
    book.id = u"abai"_s;
    SavedArticleEntry article;
    article.articleId = u"a1"_s;
    // The same article is passed twice and not merged: one book and two articles count as 3.
    ProfileSavedSheetModel sheet({book}, {article, article});
    using Section = ProfileSavedSheetModel::Section;
    EXPECT_EQ(sheet.sections(), (QList<Section> {Section::Books, Section::Articles}));
    EXPECT_EQ(sheet.count(), 3);

    sheet.removeArticle(u"a1"_s); // every entry with the identifier goes
    EXPECT_EQ(sheet.sections(), QList<Section> {Section::Books});
    EXPECT_EQ(sheet.count(), 1);

    sheet.removeBook(u"abai"_s);
    EXPECT_TRUE(sheet.sections().isEmpty());
    EXPECT_EQ(sheet.count(), 0);
}
