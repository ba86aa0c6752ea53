// Writes book segments of every block kind the document parser makes (chapters, headings, callouts, lists,
// quotes, tables, images, dividers, book cards) with inline markers, HTML and edits, as the book document
// fuzzer's corpus; the reader's sample books come from seeds.txt.
#include "tests/fuzz/fuzz_support.h"

int main(int argc, char **argv)
{
    return fuzz::seedMain(argc, argv, "book_document_seeds DIR",
        {R"([{"type":"paragraph","text":"Алғы сөз"},{"type":"heading","level":2,"text":"Тарау емес"},)"
         R"({"type":"heading","level":1,"text":"Бірінші тарау"},{"type":"paragraph [!TITLE]","text":"Екінші"}])",
            R"([{"type":"paragraph","text":"[B]alpha[/B] **beta** *gamma* [I]word[/I] [в]слово[/в]"},)"
            R"({"type":"paragraph","text":"[TERM]x [B]y[/B][/TERM] [B]___BOLD_0___[/B]"},)"
            "{\"type\":\"paragraph\",\"text\":\"a\\u200fb\\ufeffc\"}]",
            R"([{"type":"paragraph","text":"a b","html":"<p><b>a</b> <i>b</i><br>c</p>"},)"
            R"({"type":"paragraph","text":"a b","html":"<p><b>a</b> b</p>","edited_text":"жаңа **сөз**"},)"
            R"({"type":"paragraph","text":"  > &gt; [!NOTE] — мәтін","style":"text-indent:2em;text-align:right"}])",
            R"([{"type":"table","data":[["a",null],[1,2.5,"x"]],"caption":"Кесте"},{"type":"divider"},)"
            R"({"type":"image","image":{"Url":" /uploads/a.png "},"width":"12.5","height":3},)"
            R"({"type":"book","book":{"id":"b1","title":"Т"}},{"type":"video","url":"https://v.test/x"}])",
            "[!WARNING] Абай [!TIP] кеңес [/TIP]\n\n[TITLE] Тарау\n[LIST_STEPS] Бір\nЕкі\n\n> [!NOTE]\n\nСоңы\n",
            R"([{"type":"paragraph [!QUOTE] [!quote]","text":"[!A] [!B] – мәтін","color":"#8B4513"},)"
            R"({"type":"list","items":["бір","екі"]},{"type":"paragraph","text":"|a|b|\n|-|-|\n|1|2|"}])"});
}
