/*
 * Pins the list of server addresses under which an uploaded file may be found, and its order,
 * since the rows compare whole lists.
 */
#include "app/utils/network/network_url_sanitizer.h"
#include "app/utils/network/upload_path_variants.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The path as given comes first, with a leading slash. For "/Uploads/a.jpg" two of the forms under
// /api coincide, so the list has three entries instead of four. A path already under /api gets no
// other forms.
TEST(UploadPathVariants, GivesTheUploadFormsOfAPathInOrder)
{
    const struct {
        const char *name;
        QString path;
        QStringList expected;
    } rows[] = {
        {"uploadFolder", u"uploads/books/a.jpg"_s,
            {u"/uploads/books/a.jpg"_s, u"/api/uploads/books/a.jpg"_s, u"/api/Uploads/books/a.jpg"_s,
                u"/api/Uploads/image/books/a.jpg"_s}},
        {"upperCaseUploadFolder", u"/Uploads/a.jpg"_s,
            {u"/Uploads/a.jpg"_s, u"/api/Uploads/a.jpg"_s, u"/api/Uploads/image/a.jpg"_s}},
        {"bareName", u"a.jpg"_s, {u"/a.jpg"_s, u"/uploads/a.jpg"_s}},
        {"apiPathStaysAlone", u"/api/files/a.jpg"_s, {u"/api/files/a.jpg"_s}},
        {"mediaIdentifierLast", u"media/0F8FAD5B-d9cb-469f-a165-70867728950e.png"_s,
            {u"/media/0F8FAD5B-d9cb-469f-a165-70867728950e.png"_s,
                u"/uploads/media/0F8FAD5B-d9cb-469f-a165-70867728950e.png"_s,
                u"/api/MediaFile/0F8FAD5B-d9cb-469f-a165-70867728950e/stream"_s}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(uploadPaths::variants(row.path), row.expected);
    }
    // The slash at the end of the base doesn't double the one that starts a variant.
    EXPECT_EQ(uploadPaths::variantUrls(
                  u"a.jpg", u"https://site.zelmora.test/", NetworkUrlSanitizer(u"https://api.zelmora.kz"_s, {})),
        QStringList({u"https://site.zelmora.test/a.jpg"_s, u"https://site.zelmora.test/uploads/a.jpg"_s}));
    // Dashes alone don't make an identifier; the accepted row has the 8-4-4-4-12 form.
    EXPECT_EQ(uploadPaths::mediaIdentifier(u"a-b-c.png"), std::nullopt);
}

} // namespace
