// Writes box files with values of every kind, entries the store does not own and legacy copies of cache keys, each
// followed by a content-cache file, as the stored values fuzzer's corpus.
#include "tests/fuzz/fuzz_support.h"

int main(int argc, char **argv)
{
    using namespace Qt::StringLiterals;
    return fuzz::seedMain(argc, argv, "stored_values_seeds DIR",
        {R"({"zelmora.s":"42","zelmora.i":3,"zelmora.d":2.5,"zelmora.b":true,"zelmora.l":["a",1,null],)"
         R"("zelmora.big":18446744073709551615,"other":{"kept":[1,2.0]}})"
         "\0article.cache.my%20article%2F%C3%BC\n{\"title\":\"Қазақ\"}"_ba,
            R"({"zelmora.offline.home_snapshot.kk":"{\"rows\":[]}","zelmora.cached_books":"[]"})"
            "\0cached_books_kk\n\xEF\xBB\xBF[1]"_ba,
            "{\"zelmora.x\":{\"o\":1}}\0article.cache\n\xC3\x28"_ba, "not json\0%ZZ%2\nx"_ba, "[]"_ba});
}
