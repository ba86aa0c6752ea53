// zelmora-tool article FILE: each article record of a back-end reply with its family, special flag and tokens.
#include "app/models/articles/article_format_error.h"
#include "app/services/articles/article_list_decoder.h"
#include "tool_command.h"

#include <QFile>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// An empty list still gives its line, with nothing after the colon, so each record prints the same
// set of lines.
std::string tokenLine(const char *name, const QStringList &tokens)
{
    return std::string(name) + ": " + tokens.join(QStringLiteral(", ")).toStdString() + "\n";
}

// Builds the whole text before returning it, so a record that throws on the way leaves no
// half-written lines in the output.
std::string describe(const ArticleModel &article)
{
    std::string text = "id: " + article.id.toStdString() + "\n";
    text += "family: " + article.articleFamily().toStdString() + "\n";
    text += std::string("special: ") + (article.isSpecialArticle() ? "yes" : "no") + "\n";
    text += tokenLine("category tokens", article.articleCategoryFamilyTokens());
    text += tokenLine("type tokens", article.articleTypeFamilyTokens());
    text += tokenLine("tag tokens", article.normalizedTags());
    text += "json: " + json::compact(article.toJson()) + "\n";
    return text;
}

// Exits with 2 for wrong usage, 1 when the file, any record or the output fails, and 0 otherwise.
int runArticle(const std::vector<std::string> &args)
{
    if (args.size() != 1) {
        std::fputs("usage: zelmora-tool article FILE\n", stderr);
        return 2;
    }
    QFile file(QString::fromStdString(args.front()));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "article: cannot read %s: %s\n", args.front().c_str(), qPrintable(file.errorString()));
        return 1;
    }
    const std::optional<ordered_json> reply = ArticleListDecoder::parseReply(file.readAll());
    if (!reply) {
        std::fputs("article: the file holds no JSON\n", stderr);
        return 1;
    }
    // A list reply in any of its wrappers, else a single-article reply.
    std::vector<const ordered_json *> records;
    // The records are pointers to JSON held elsewhere, not copies, so `reply` has to stay alive
    // until the loop below is done. Once a list is found the single-article form is not tried,
    // even if the list is empty.
    if (const ordered_json *list = ArticleListDecoder::articleList(*reply)) {
        for (const ordered_json &element : *list) {
            // Elements that are no objects are passed over without a message.
            if (element.is_object())
                records.push_back(&element);
        }
    } else if (const ordered_json *object = ArticleListDecoder::articleObject(*reply)) {
        records.push_back(object);
    }
    if (records.empty()) {
        std::fputs("article: the reply holds no article\n", stderr);
        return 1;
    }
    int exitCode = 0;
    std::string out;
    // A record that cannot be decoded is reported and sets the exit code, but the others are still
    // printed.
    for (size_t i = 0; i < records.size(); ++i) {
        if (i > 0)
            out += "\n";
        try {
            out += describe(ArticleModel::fromJson(*records[i]));
        } catch (const ArticleFormatError &error) {
            // The number counts the objects kept above, not places in the list: in [5, {...}] the
            // object is record 1.
            std::fprintf(stderr, "article: record %zu: %s\n", i + 1, error.what());
            exitCode = 1;
        }
    }
    // Output is buffered, so a full disk may show only at the flush; checking both calls lets the
    // exit code tell of it.
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
        std::fputs("article: cannot write the records\n", stderr);
        return 1;
    }
    return exitCode;
}

const ToolCommand articleCommand("article", "article FILE",
    "Prints each article record of a back-end reply in FILE (a list in any wrapper, or one article): its id, family, "
    "special flag, category, type and tag tokens, and its stored JSON.",
    {}, runArticle);

} // namespace
