// Writes HTML fragments of content (block and inline elements, lists, inline CSS, markers, scripts and comments)
// as the HTML fuzzer's corpus.
#include "tests/fuzz/fuzz_support.h"

// Makes eight files, seed-0 to seed-7. Strings on neighbouring lines with no comma between them
// form one fragment, as in the styled paragraph and the whole html page.
int main(int argc, char **argv)
{
    // Only the last input has neither < nor &, so it alone reaches the fuzzer's check that plain
    // text keeps its characters. The reference &#1179; stands for the Kazakh letter қ.
    return fuzz::seedMain(argc, argv, "html_seeds DIR",
        {"<p>a</p><p>b</p>", "<ul><li>a<ul><li>b</li></ul></li><li>c</li></ul><ol><li>x</li></ol>",
            "<pre>a\n\tb</pre><blockquote>q</blockquote><h2>T</h2>x",
            "<p style=\"text-align: justify; direction: rtl; font-size: 18px; color: #ff0000; "
            "background-color: rgb(1,2,3); font-weight: 700; text-decoration: underline wavy\">[B]bold[/B] *em* "
            "**strong** [TERM]t[/TERM] [QUOTE]q[/QUOTE]</p>",
            "<div align='center' dir=\"rtl\"><span style=\"font-style:italic\">s</span><br><hr></div>",
            "<html><head><title>T</title><style>s</style><script>[B]</script></head><body><!-- c -->"
            "<table><tr><td>a</td></tr></table><a href=\"https://x\">x</a>&amp;&lt;&#1179;&nbsp;</body></html>",
            "<strong><em><u><del><mark><small><big><sup><sub><code><q>x</q></code></sub></sup></big></small></mark>"
            "</del></u></em></strong>",
            "plain text with [I]markers[/I]"});
}
