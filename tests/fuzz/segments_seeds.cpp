// Writes segments documents of every shape the readers take (bare lists, envelopes, JSON inside JSON, fenced,
// older article layouts), tag markup and HTML, as the segments fuzzer's corpus.
#include "tests/fuzz/fuzz_support.h"

int main(int argc, char **argv)
{
    return fuzz::seedMain(argc, argv, "segments_seeds DIR",
        {R"([{"type":"paragraph","text":"a"}])", R"({"title":"x","segments":[{"type":"paragraph","text":"a"}]})",
            R"({"data":{"segments":[{"type":"warning","index":2,"text":"w"},{"type":"heading","index":1,"level":2,)"
            R"("html":"<b>h</b>","style":"text-align:center;line-height:150%","class":"c"}]}})",
            R"("[{\"type\": \"paragraph\", \"text\": \"a\"}]")",
            R"([{"type":"image","image":{"Url":"~/uploads/a.png"},"width":"12.5","display_width":3},)"
            R"({"type":"table","data":[["a",null],[1,2.5]],"parts":[{"text":"p"}]},)"
            R"({"type":"paragraph [!TIP]","sentences":[{"index":1,"text":"s","html":"<i>s</i>"}],)"
            R"("edited_text":"e","underline":"TRUE","book":{"id":"b1","title":"T"}}])",
            "```json\n{\"segments\":[{\"text\":\"fenced\",\"index\":0}]}\n```",
            R"({"title":"T","content":"Para one\n\nPara two","id":9})", R"({"body": "{\"text\": \"inner\"}"})",
            "[!WARNING] Careful [!TIP] relax [/TIP] again\n\n[TITLE] Chapter one\n[DIVIDER] x\n"
            "[LIST_STEPS] Open the app\nSign in\n\nChoose a < b & c\n> [!NOTE]\n\nFirst line\nsecond line\n",
            "<p style=\"text-align:right\">Hello <b>world</b></p>", "Plain text\n\nSecond"});
}
