/*
 * Decides whether a media item is about an author, by article id or by finding a name in its
 * texts. The constructor lower-cases the names and gathers the article ids; concerns tries the ids
 * first, then joins the item's texts, lowers them and passes them to namesAuthor. Names are
 * compared in lower case throughout, so a caller of namesAuthor must lower the text beforehand.
 */
#include "app/services/authors/author_media_matcher.h"

#include <QStringView>

using namespace Qt::StringLiterals;

namespace {

// hasNameAt goes on past an ending that does not close the word, so their order is free: for
// "абайдан" it rejects "да" and later accepts "дан".
const QStringList kCaseEndings {u"ның"_s, u"нің"_s, u"дың"_s, u"дің"_s, u"тың"_s, u"тің"_s, u"ға"_s, u"ге"_s, u"қа"_s,
    u"ке"_s, u"ды"_s, u"ді"_s, u"ты"_s, u"ті"_s, u"да"_s, u"де"_s, u"та"_s, u"те"_s, u"дан"_s, u"ден"_s, u"тан"_s,
    u"тен"_s, u"нан"_s, u"нен"_s, u"мен"_s, u"бен"_s, u"пен"_s};

// A lower-case Latin or Cyrillic letter, the Kazakh ones included: a word goes on across it.
bool isWordLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= 0x0430 && u <= 0x044F) || u"әіңғүұқөһ"_s.contains(c);
}

bool endsWordAt(const QString &text, qsizetype at)
{
    return at >= text.size() || !isWordLetter(text[at]);
}

bool hasNameAt(const QString &text, qsizetype at, qsizetype length)
{
    // A letter just before means the name sits inside a longer word.
    if (at > 0 && isWordLetter(text[at - 1]))
        return false;
    const qsizetype after = at + length;
    if (endsWordAt(text, after))
        return true;
    const QStringView rest = QStringView(text).mid(after);
    for (const QString &ending : kCaseEndings) {
        if (rest.startsWith(ending) && endsWordAt(text, after + ending.size()))
            return true;
    }
    return false;
}

} // namespace

AuthorMediaMatcher::AuthorMediaMatcher(const AuthorProfileResponse &profile)
{
    for (const QString &name : QStringList {profile.name} + profile.aliases) {
        const QString lowered = name.toLower().trimmed();
        if (lowered.size() >= kShortestName && !m_names.contains(lowered))
            m_names += lowered;
    }
    for (const QList<AuthorArticleItem> *list : {&profile.authoredStories, &profile.articlesAboutAuthor}) {
        for (const AuthorArticleItem &article : *list) {
            if (!article.id.trimmed().isEmpty())
                m_articleIds.insert(article.id);
        }
    }
}

bool AuthorMediaMatcher::namesAuthor(const QString &loweredText) const
{
    for (const QString &name : m_names) {
        // Steps on by one character after a failed hit, so "абайла, абай" is still matched by its
        // second "абай".
        for (qsizetype at = loweredText.indexOf(name); at >= 0; at = loweredText.indexOf(name, at + 1)) {
            if (hasNameAt(loweredText, at, name.size()))
                return true;
        }
    }
    return false;
}

bool AuthorMediaMatcher::concerns(const UploadedMediaItem &item, const ordered_json &raw) const
{
    if (item.articleId && m_articleIds.contains(*item.articleId))
        return true;
    QStringList texts;
    for (const std::optional<QString> &text : {std::optional<QString>(item.title), item.topic, item.introduction}) {
        if (text)
            texts += *text;
    }
    for (const char *key : {"authorName", "author"}) {
        const ordered_json *value = json::find(raw, key);
        if (value != nullptr && value->is_string())
            texts += QString::fromStdString(value->get<std::string>());
    }
    // The joining space keeps the last word of one text and the first of the next separate for the
    // word test.
    return namesAuthor(texts.join(u' ').toLower());
}
