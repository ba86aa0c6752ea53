// Writes catalogue bodies (bare lists, lists inside an envelope, braces and
// escaped quotes inside strings, repeated identifiers, an unclosed list) as the
// preview reader fuzzer's corpus.
#include "tests/fuzz/fuzz_support.h"

int main(int argc, char **argv)
{
    return fuzz::seedMain(argc, argv, "book_preview_seeds DIR",
        {R"([{"id":"a","title":"A","createdAt":"2024-05-01T10:00:00Z"},{"id":"b","title":"B","updatedAt":5}])",
            R"({"success":true,"items":[{"id":" a ","title":"{x}"},{"id":"a","title":"dup"},)"
            R"({"id":"c","title":"q\"}\\","category":{"id":"k","name":"N"}}]})",
            R"([{"id":"x","title":"no end")",
            R"([1,"s",{"id":""},{"id":"y","title":5},{"id":"z","title":"Z"}] trailing)",
            R"(garbage [ {"id":"d","title":"D","publishDate":"2023-01-01"} ])"});
}
