// Writes word lists, their compact tables and gzip streams (with repeated words, CRLF line ends, blank codes and a
// damaged table) as the English lexicon fuzzer's corpus; the shipped gzip list is added by seeds.txt.
#include "app/services/read_aloud/zelmora_tts_english_lexicon.h"
#include "tests/fuzz/fuzz_support.h"
#include "tools/zelmora_tool/zaze2kz_bundle_writer.h"

int main(int argc, char **argv)
{
    const QByteArray lines = "the\tðə\na\tə\r\ncafé\tkæfeɪ\nthe\t ðiː \nempty\t \n\tnoword\nread\tɹiːd\n";
    const QByteArray compact = ZelmoraTtsEnglishLexicon::compactFromLines(lines);
    QByteArray damaged = compact;
    damaged[32] = char(0xFF); // a slot that points past the records
    return fuzz::seedMain(argc, argv, "en_lexicon_seeds DIR",
        {lines, compact, damaged, gzipZaze2KzBundle(lines), ZelmoraTtsEnglishLexicon::compactFromLines("")});
}
