#pragma once

#include "app/controllers/articles/article_editor_state.h"
#include "app/controllers/articles/article_reader_sinks.h"
#include "app/controllers/articles/article_reader_state.h"
#include "app/controllers/articles/special_articles_state.h"
#include "app/screens/articles/article_book_card_opener.h"
#include "app/screens/articles/article_reader_links.h"
#include "app/screens/articles/article_reader_screen.h"
#include "app/screens/articles/special_articles_screen.h"

class AppServices;
class ArticleEditorScreen;
class Clock;

// The article pages, made from the owner: the reader (its book links, related articles, progress, actions and media
// dialog), the editor and a family's list. They borrow the owner's article, user and book services, which outlive
// every page and every step a closed page leaves running; the editor's upload client is its own and ends with it.
namespace articlePages {

ArticleReaderState::Sources articleReaderSources(AppServices &owner);
// Offline progress goes to the owner's article service: the leave snapshot still writes to it after the reader is
// gone.
ArticleReaderSinks articleReaderSinks(AppServices &owner);
// The device's library and the owner's book service.
ArticleBookLinks::Sources bookLinkSources(AppServices &owner);
// The owner's article service, the process's recommendations, interests and offline snapshots.
RelatedArticles::Sources relatedArticleSources(AppServices &owner);
// The book reader, the download page and a snack bar, on the navigator that holds the context.
ArticleBookCardOpener::Openers bookCardOpeners(Clock &clock);
ArticleReaderLinks::Parts readerLinkParts(AppServices &owner, Clock &clock);
ArticleEditorState::Services articleEditorServices(AppServices &owner);
SpecialArticlesState::Sources specialArticlesSources(AppServices &owner);

// A related article opens through `openRelated`, an author's page through `openAuthor`.
ArticleReaderScreen *makeArticleReader(AppServices &owner, Clock &clock, ArticleReaderState::Opening opening,
    ArticleReaderLinks::OpenArticle openRelated, ArticleReaderScreen::AuthorOpener openAuthor);
ArticleEditorScreen *makeArticleEditor(AppServices &owner, Clock &clock);
SpecialArticlesScreen *makeSpecialArticles(AppServices &owner, QList<ArticleModel> initialArticles, QString family,
    SpecialArticlesScreen::ArticleOpener openArticle);

} // namespace articlePages
