/*
 * Pins down fmt's results with literal expected strings. The first two tests are tables of input
 * and wanted text, for Sprintf over the argument kinds and for Quote over escapes and malformed
 * UTF-8. The last one checks that Errorf hands on the kind of the error it wraps and that a %w
 * which cannot wrap is printed as a bad verb. The strings double as a record of the exact spelling
 * of error marks such as MISSING and BADINDEX.
 */
#include "platform/fmt/fmt.h"

#include <gtest/gtest.h>

namespace {

TEST(Fmt, SprintfCommonForms) {
  std::vector<std::string> list{"a", "b c"};
  std::vector<std::string> none;
  errors::Error err("boom");
  // A default-constructed error counts as nil: %v and %#v print it as "<nil>", and %s reports a
  // bad verb.
  errors::Error nil;
  // The rows are formatted while the array is built. In the padding row, %03d of -7 gives "-07"
  // because the sign uses one of the three places, and %.2s keeps two runes of "héllo", which are
  // three bytes.
  struct Case {
    std::string got, want;
  } cases[] = {
      {fmt::Sprintf("unable to add directory %q: %v", "x/y", err),
       "unable to add directory \"x/y\": boom"},
      {fmt::Sprintf("%v|%s|%q|%#v", list, list, list, list),
       "[a b c]|[a b c]|[\"a\" \"b c\"]|[]string{\"a\", \"b c\"}"},
      {fmt::Sprintf("%v %#v", none, none), "[] []string{}"},
      {fmt::Sprintf("%v %s %#v", nil, nil, nil), "<nil> %!s(<nil>) <nil>"},
      {fmt::Sprintf("%d %v %x %X %#x %o %b %+d", 255, -3, 255, 255, 255, 8, 5, 7),
       "255 -3 ff FF 0xff 10 101 +7"},
      {fmt::Sprintf("%t %v", true, false), "true false"},
      {fmt::Sprintf("[%-5s][%5s][%3d][%-3d][%03d][%.2s]", "ab", "ab", 7, 7, -7, "héllo"),
       "[ab   ][   ab][  7][7  ][-07][hé]"},
      {fmt::Sprintf("%c%c %q %U %#U", fmt::Rune{'A'}, fmt::Rune{0x263A}, fmt::Rune{'\''},
                    fmt::Rune{0x1F600}, fmt::Rune{'x'}),
       "A\xE2\x98\xBA '\\'' U+1F600 U+0078 'x'"},
      {fmt::Sprintf("%x % x %#x", "hi\xff", "hi", ""), "6869ff 68 69 "},
      {fmt::Sprintf("%d %s", "x", 3), "%!d(string=x) %!s(int=3)"},
      {fmt::Sprintf("%d %v"), "%!d(MISSING) %!v(MISSING)"},
      {fmt::Sprintf("%s", "a", 1, list), "a%!(EXTRA int=1, []string=[a b c])"},
      {fmt::Sprintf("100%% %", 1), "100% %!(NOVERB)%!(EXTRA int=1)"},
      {fmt::Sprintf("%[2]s %[1]s %[3]s", "a", "b"), "b a %!s(BADINDEX)"},
      {fmt::Sprintf("%*d|%-*d|%.*s", 4, 1, 3, 2, 1, "xyz"), "   1|2  |x"},
      {fmt::Sprintf("%T %T %T %T", "s", list, 1u, err), "string []string uint *errors.errorString"},
      {fmt::Sprintf("%#v %#v %#v", 5, 5u, "q\""), "5 0x5 \"q\\\"\""},
      {fmt::Sprintf("%#q %#q %+q", "a`b", "ab", "é"), "\"a`b\" `ab` \"\\u00e9\""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Fmt, QuoteEscapes) {
  struct Case {
    // With std::string as the input type, a row can hold a NUL byte if it gives the length itself,
    // as "a\0b" does.
    std::string in, want;
  } cases[] = {
      {"", "\"\""},
      {std::string("a\0b", 3), "\"a\\x00b\""},
      {"\a\b\f\n\r\t\v\x7f\x1b", "\"\\a\\b\\f\\n\\r\\t\\v\\x7f\\x1b\""},
      {"\"\\'", "\"\\\"\\\\'\""},
      {"\xff\xc3", "\"\\xff\\xc3\""},
      {"\xed\xa0\x80", "\"\\xed\\xa0\\x80\""},           // surrogate
      {"\xc0\xaf", "\"\\xc0\\xaf\""},                   // overlong
      {"\xef\xbf\xbd", "\"\xef\xbf\xbd\""},             // U+FFFD stays
      {"\xe2\x80\xa8", "\"\\u2028\""},                  // line separator
      {"e\xcc\x81", "\"e\xcc\x81\""},                   // combining mark
      {"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},     // astral, printable
      {"\xf3\xa0\x80\x81", "\"\\U000e0001\""},          // astral, format char
      {"\xc2\xa0", "\"\\u00a0\""},                      // no-break space
  };
  for (const auto& c : cases) EXPECT_EQ(fmt::Quote(c.in), c.want) << c.want;
  // Only the enclosing quote needs a backslash, so a double quote stands bare between single
  // quotes.
  EXPECT_EQ(fmt::QuoteRune('"'), "'\"'");
  // A bad code point turns into U+FFFD here, whereas Quote keeps malformed bytes as \x escapes.
  EXPECT_EQ(fmt::QuoteRune(0xD800), "'\xef\xbf\xbd'");
  EXPECT_EQ(fmt::QuoteRune(0x110000), "'\xef\xbf\xbd'");
  // A tab may stand in a back-quoted literal; a newline or malformed UTF-8 may not.
  EXPECT_TRUE(fmt::CanBackquote("a\tb"));
  EXPECT_FALSE(fmt::CanBackquote("a\nb"));
  EXPECT_FALSE(fmt::CanBackquote("\xff"));
}

TEST(Fmt, ErrorfWrapsWithKind) {
  // The second argument is the kind, which Is looks up below.
  errors::Error inner("no such file", "notexist");
  errors::Error e = fmt::Errorf("open x: %w", inner);
  EXPECT_EQ(e.Message(), "open x: no such file");
  EXPECT_TRUE(e.Is("notexist"));
  // Only one %w can wrap. The second prints as a bad verb, with the error shown as a pointer to
  // its struct.
  EXPECT_EQ(fmt::Errorf("%w %w", inner, inner).Message(),
            "no such file %!w(*errors.errorString=&{no such file})");
  // Sprintf has no error to return, so even its first %w is refused.
  EXPECT_EQ(fmt::Sprintf("%w", inner), "%!w(*errors.errorString=&{no such file})");
}

}  // namespace
