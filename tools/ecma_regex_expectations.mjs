#!/usr/bin/env node
// Computes what JavaScript itself gives for a table of patterns and inputs, for the EcmaRegex tests.
// Run: node tools/ecma_regex_expectations.mjs > tests/data/ecma_regex_expectations.json
// Strings that are not well-formed UTF-16 are written as {"utf16": [code units]}.

const rows = [
  // White space: \s takes U+00A0, U+FEFF, U+1680, U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
  ['jsWhiteSpace', '\\s', 'g', 'a\u00a0b\ufeffc\u1680d\u2000e\u200af\u2028g\u2029h\u202fi\u205fj\u3000k\tl\vm\fn\ro\np q\u0085r\u180es'],
  ['nonSpaceRuns', '\\S+', 'g', 'сөз\u00a0сөз\ufeffсөз\u3000end'],
  ['spaceInClass', '[\\s,]+', 'g', 'a,\u00a0b \u2009,c'],
  ['negatedSpaceClass', '[^\\s]+', 'g', 'бір\u00a0екі\u202fүш'],
  ['nonSpaceAndDigitClass', '[\\S\\d]+', 'g', 'ab 12\u00a0c'],
  ['spaceButNotNewline', '[^\\S\\n]+', 'g', 'a \u00a0\nb\t\u3000c'],
  ['anythingClass', '[\\s\\S]+', '', 'a\nb\u2028c'],
  ['nothingClass', 'a[^\\s\\S]', '', 'ab'],
  ['emptyClass', 'a[]', '', 'a'],
  ['negatedEmptyClass', '[^]', 'g', 'a\nб'],
  // $ is the very end without m, never before a final newline.
  ['dollarNotBeforeFinalNewline', 'a$', '', 'a\n'],
  ['dollarAtEnd', 'a$', 'g', 'aa'],
  ['multilineAnchors', '^\\w+$', 'gm', 'ab\ncd\r\nef\u2028gh\u2029ij\r'],
  ['multilineCaretAfterCr', '^b', 'gm', 'a\rb\r\nb'],
  ['caretOnlyAtStart', '^a', 'g', 'aaa'],
  ['multilineEmptyLines', '^$', 'gm', '\n\na\n'],
  // ASCII \d \w \b.
  ['asciiDigits', '\\d+', 'g', '٣٤ 56 ５ 7'],
  ['asciiWord', '\\w+', 'g', 'қазақ abc_1 Ñu'],
  ['asciiNonWord', '\\W+', 'g', 'ab қаз cd'],
  ['asciiBoundary', '\\b\\w', 'g', 'сөз word қa'],
  ['asciiNonBoundary', '\\Bк', 'g', 'ақк к'],
  ['wordClassNegated', '[^\\w\\s]+', 'g', 'a қаз, b!'],
  // Case folding under i, Kazakh and Cyrillic letters included; \w stays ASCII.
  ['kazakhCaseless', 'қазақстан', 'gi', 'ҚАЗАҚСТАН Қазақстан қазақстан'],
  ['kazakhLettersCaseless', '[әғқңөұүһі]+', 'gi', 'ӘҒҚҢӨҰҮҺІ әғқңөұүһі'],
  ['cyrillicRangeCaseless', '[а-я]+', 'gi', 'ПРИВЕТ мир Ёж'],
  ['latinCaseless', 'abc', 'gi', 'ABC aBc'],
  ['wordStaysAsciiCaseless', '\\w+', 'gi', 'Қазақ Abc'],
  ['caselessBackreference', '(қ)\\1', 'gi', 'қҚ Ққ'],
  ['caselessUnicodeFlag', 'ұлы', 'giu', 'ҰЛЫ ұлы'],
  ['unicodeCaselessWord', '\\w+', 'giu', 'ſK ok қ'],
  ['unicodeCaselessNonWord', '[\\W]+', 'giu', 'aſ-қ K'],
  // Empty matches advance one code unit, or one code point under u.
  ['emptyStarMatches', 'x*', 'g', 'axxb'],
  ['emptyMatchesAstral', '(?:)', 'g', 'a😀b'],
  ['emptyMatchesAstralUnicode', '(?:)', 'gu', 'a😀b'],
  ['emptyAlternativeFirst', 'x*|b', 'g', 'abc'],
  ['lookaheadEmpty', '(?=b)', 'g', 'abab'],
  ['emptyMatchAtEnd', '$', 'g', 'ab'],
  ['firstOnlyWithoutGlobal', 'o', '', 'foo boo'],
  // Groups: numbered, named, unset, back-references.
  ['namedGroups', '(?<year>\\d{4})-(?<month>\\d{2})', 'g', '2024-05, 1999-12'],
  ['unsetGroups', '(a)|(b)', 'g', 'ab'],
  ['optionalGroup', '(\\d+)(?:\\.(\\d+))?', 'g', '12 3.5'],
  ['backreference', '(\\w)\\1', 'g', 'aabbc'],
  ['forwardReferenceMatchesEmpty', '\\1(a)', '', 'a'],
  ['unsetReferenceMatchesEmpty', '(a)|b\\1', 'g', 'ba'],
  ['namedBackreference', '(?<q>[\'"]).*?\\k<q>', 'g', '"a" \'b\' "c\''],
  ['nonCapturing', '(?:ab)+(c)', 'g', 'ababc abc'],
  // Sticky.
  ['stickyNoMatchLater', 'a', 'y', 'ba'],
  ['stickyGlobalStops', 'a', 'gy', 'aaba'],
  // Dot and s.
  ['dotSkipsLineTerminators', '.', 'g', 'a\nb\r\u2028c\u2029d\u0085'],
  ['dotAll', '.', 'gs', 'a\nb\u2028'],
  ['dotUnicodeAstral', '.', 'gu', '😀x'],
  // Unicode mode escapes and properties.
  ['unicodeBraceEscape', '\\u{1F600}+', 'gu', '😀😀x'],
  ['letterProperty', '\\p{L}+', 'gu', 'Қазақ тілі 123 ok'],
  ['longLetterProperty', '\\p{Letter}+', 'gu', 'Қазақ-тілі'],
  ['scriptProperty', '\\p{Script=Cyrillic}+', 'gu', 'Қазақ abc'],
  ['scriptShortProperty', '\\p{sc=Latin}+', 'gu', 'Қазақ abc'],
  ['uppercaseProperty', '\\p{Lu}', 'gu', 'ҚазАқ'],
  ['negatedPropertyInClass', '[^\\p{L}\\p{N}]+', 'gu', 'сөз, 12; тағы!'],
  ['generalCategoryProperty', '\\p{General_Category=Decimal_Number}+', 'gu', 'a12٣'],
  // Look-around.
  ['fixedLookbehind', '(?<=\\$)\\d+', 'g', 'cost $42 and $7, 9'],
  ['negativeLookbehind', '(?<![\\d.])\\d+', 'g', '1.5 22 x3'],
  ['alternativeLookbehind', '(?<=ab|c)d', 'g', 'abd cd bd'],
  ['negativeLookahead', 'a(?!b)', 'g', 'ab ac a'],
  // Legacy (non-u) escapes.
  ['hexUnicodeControlNul', '\\x41\\u0042\\cJ\\0', 'g', 'AB\n\0'],
  ['escapedSurrogatePair', '\\uD83D\\uDE00', 'g', 'x😀'],
  ['backspaceInClass', '[\\b]', 'g', 'a\bb'],
  ['loneBraceIsLiteral', 'a{,2}', 'g', 'a{,2} aa'],
  ['braceWithoutNumber', 'x{a}', '', 'x{a}'],
  ['closingBracketsLiteral', 'a]b}', '', 'a]b}'],
  ['identityEscapes', '\\a\\e\\z\\h', '', 'aezh'],
  ['eightNineIdentity', '\\8\\9', '', '89'],
  ['legacyOctal', '\\101\\60', '', 'A0'],
  ['controlWithoutLetter', '\\c1', '', '\\c1'],
  ['dashWithClassEscape', '[\\w-.]+', 'g', 'a-b.c d'],
  ['posixLookingClass', '[[:a]+', 'g', 'x[:a]'],
  ['verticalTab', '\\v', 'g', 'a\vb\nc'],
  ['quantifierRanges', '\\d{2,3}', 'g', '1 12 1234 12345'],
  ['lazyQuantifier', '<.+?>', 'g', '<a><b>'],
  ['escapedSlashAndDollar', 'a\\/b\\$', '', 'a/b$'],
  // Expressions the application uses.
  ['urlOnIpv4', '(https?:\\/\\/)(?:\\d{1,3}\\.){3}\\d{1,3}(?::\\d{1,5})?', 'gi', 'GET HTTP://10.0.0.5:8080/x and https://1.2.3.4/y'],
  ['bareIpv4', '(?<![\\d.])(?:25[0-5]|2[0-4]\\d|1?\\d?\\d)(?:\\.(?:25[0-5]|2[0-4]\\d|1?\\d?\\d)){3}(?::\\d{1,5})?(?![\\d.])', 'g', 'at 192.168.1.20:5432, not 1.2.3.4.5 or 999.1.1.1'],
  ['serverPath', '(?<![A-Za-z0-9])\\/(?:home|app|var|opt|srv|tmp|usr\\/local)(?:\\/[^\\s"<>:,;]+)+', 'gi', 'at /app/src/x.dll: and /HOME/u/f, not a/var/x'],
  ['connectionString', '(?:Server|Data Source|Address|Addr|Network Address)\\s*=\\s*[^;\\r\\n]+(?:;[^;\\r\\n]*(?:Database|Initial Catalog|User Id|Uid|Password|Pwd)\\s*=\\s*[^;\\r\\n]+)*', 'gi', 'err Server=db1;Database=x;User Id=sa;Password=p;Timeout=3'],
  ['wordsOfKazakhText', '[^\\p{L}\\p{N}\\u00AD]+', 'gu', 'Сәлем, әлем! 2024 жыл.'],
  ['bookIdentifier', '^[A-Za-z0-9_-]{1,160}$', '', 'book_12-x'],
  // Syntax JavaScript rejects.
  ['errorDoubleQuantifier', 'a**', '', ''],
  ['errorPossessive', 'a++', '', ''],
  ['errorUnknownNamedReference', '(?<n>a)\\k<m>', '', ''],
  ['errorQuantifierOrder', 'a{2,1}', '', ''],
  ['errorClassRangeOrder', '[b-a]', '', ''],
  ['errorUnicodeEscapeRange', '\\u{110000}', 'u', ''],
  ['errorUnclosedGroup', '(a', '', ''],
  ['errorUnknownProperty', '\\p{Foo}', 'u', ''],
  ['errorIdentityEscapeUnicode', '\\a', 'u', ''],
  ['errorNothingToRepeat', '*a', '', ''],
  ['errorInlineModifier', '(?i)a', '', ''],
  ['errorLoneBraceUnicode', 'a{', 'u', ''],
  ['errorFlags', 'a', 'gg', ''],
  ['errorUnknownFlag', 'a', 'x', ''],
];

// Replacement templates, each applied to every row.
const replacements = ['<$&>', '[$1|$2]', '$$-$`-$\'', '$<year>/$<month>', '$0$10$01$9$', '$<nope>$<'];
// A few split limits.
const splitRows = [
  ['commaSpaces', '\\s*,\\s*', '', 'a , b,c ,d', -1],
  ['splitWithCaptures', '(,)(x)?', '', 'a,b,xc', -1],
  ['splitEmptyPattern', '(?:)', '', 'абв', -1],
  ['splitEmptyPatternAstral', '(?:)', 'u', 'a😀', -1],
  ['splitEmptyInputNoMatch', 'x', '', '', -1],
  ['splitEmptyInputMatch', 'x*', '', '', -1],
  ['splitLimit', ',', '', 'a,b,c', 2],
  ['splitLimitZero', ',', '', 'a,b', 0],
  ['splitWhiteSpace', '\\s+', '', ' бір\u00a0екі\u3000үш ', -1],
  ['splitOptionalEmpty', 'x*', '', 'axb', -1],
  ['splitAtEnd', '$', 'm', 'a\nb', -1],
  ['splitLookahead', '(?=[A-Z])', '', 'oneTwoThree', -1],
];

const enc = (s) => (s === undefined ? null : s.isWellFormed() ? s : { utf16: [...Array(s.length).keys()].map((i) => s.charCodeAt(i)) });
const span = (pair) => (pair === undefined ? null : pair);

function withFlag(flags, f) {
  return flags.includes(f) ? flags : flags + f;
}

function evaluate([name, pattern, flags, input]) {
  let re;
  try {
    re = new RegExp(pattern, flags);
  } catch (e) {
    return { name, pattern, flags, error: true };
  }
  const all = [...input.matchAll(new RegExp(pattern, withFlag(withFlag(flags, 'g'), 'd')))].map((m) => ({
    spans: m.indices.map(span),
    named: m.indices.groups ? Object.fromEntries(Object.entries(m.indices.groups).map(([k, v]) => [k, span(v)])) : {},
  }));
  const replace = replacements.map((r) => enc(input.replace(new RegExp(pattern, flags), r)));
  const replaceAll = replacements.map((r) => enc(input.replace(new RegExp(pattern, withFlag(flags, 'g')), r)));
  const callback = enc(
    input.replace(new RegExp(pattern, withFlag(flags, 'g')), (m, ...rest) => {
      const hasGroups = typeof rest[rest.length - 1] === 'object';
      const offset = rest[rest.length - (hasGroups ? 3 : 2)];
      return `{${m}@${offset}}`;
    }),
  );
  return { name, pattern, flags, input: enc(input), test: re.test(input), matches: all, replace, replaceAll, callback };
}

function evaluateSplit([name, pattern, flags, input, limit]) {
  const parts = input.split(new RegExp(pattern, flags), limit < 0 ? undefined : limit);
  return { name, pattern, flags, input: enc(input), limit, parts: parts.map(enc) };
}

const out = {
  generator: 'tools/ecma_regex_expectations.mjs',
  node: process.version,
  replacements,
  rows: rows.map(evaluate),
  splits: splitRows.map(evaluateSplit),
};
process.stdout.write(JSON.stringify(out, null, 1) + '\n');
