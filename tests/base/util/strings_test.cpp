// BXString, the C-string helpers and BXTokenList.
#include "base/util/strings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// EXPECT_STREQ takes two nulls as equal and a null as different from any text, so the
// tables below use nullptr for "the null string" and "" for the empty text.

char* FormatInto(char* buffer, const char* format, ...) {
    // Passes its variable arguments on as the va_list that BXI_FormatTextV takes. The result is
    // either the given buffer or a new[] block that the caller must delete[]; comparing the
    // pointer with the buffer tells which.
    va_list args;
    va_start(args, format);
    char* text = BXI_FormatTextV(buffer, format, args);
    va_end(args);
    return text;
}

// Hidden from the compiler so that it does not warn about a null %s argument.
const char* volatile g_null_text = nullptr;

// ---------------------------------------------------------------------------------------
// Tokens

struct TokenCase {
    const char* text;
    const char* separator;
    // Not always the size of the token table: the empty text counts 0 tokens, yet token 0 can be
    // read as "".
    int count;
    std::vector<const char*> tokens;  // tokens 0..n-1; token n is absent
};

// Runs the same table through the counter and four readers, which must agree. A separator at the
// very end opens no further token, so "a,b," has two and ",," has two empty ones. Separators are
// matched whole and from the left: "aaa" split at "aa" gives "" and "a". A null text or separator
// gives no tokens.
TEST(Tokens, SplitAndCountAgreeOnEveryReader) {
    const TokenCase cases[] = {
        {"a,,b", ",", 3, {"a", "", "b"}},
        {"a,b,", ",", 2, {"a", "b"}},
        {"", ",", 0, {""}},
        {",a", ",", 2, {"", "a"}},
        {",,", ",", 2, {"", ""}},
        {"abc", ",", 1, {"abc"}},
        {"x::y::z", "::", 3, {"x", "y", "z"}},
        {"x:y::", "::", 1, {"x:y"}},
        {"aaa", "aa", 2, {"", "a"}},
        {nullptr, ",", 0, {}},
        {"a,b", nullptr, 0, {}},
    };
    for (const TokenCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "text '" << (c.text ? c.text : "(null)") << "' separator '"
                                        << (c.separator ? c.separator : "(null)") << "'");
        EXPECT_EQ(BXI_CountTokens(c.text, c.separator), c.count);
        BXTokenList list(c.text, c.separator);
        EXPECT_EQ(list.Count(), c.count);
        const BXString owner(c.text);
        // The loop runs one past the last token, so each case also checks that the first missing
        // index reads as null.
        for (int i = 0; i <= static_cast<int>(c.tokens.size()); ++i) {
            SCOPED_TRACE(testing::Message() << "token " << i);
            const char* expected = i < static_cast<int>(c.tokens.size()) ? c.tokens[i] : nullptr;
            char buffer[64];
            EXPECT_STREQ(expected, BXI_GetToken(buffer, sizeof buffer, c.text, c.separator, i));
            EXPECT_STREQ(expected, BXI_GetTokenTemp(c.text, c.separator, i));
            EXPECT_STREQ(expected, list.GetToken(i));
            EXPECT_STREQ(expected, owner.GetToken(i, c.separator).text);
        }
    }
}

// A token too long for its reader is reported as null and not cut short. One byte goes to the
// terminator, so the 100-byte buffer takes 99 characters; the ring and the list take 511, and
// BXString::GetToken takes 1022.
TEST(Tokens, ATokenThatDoesNotFitItsBufferIsAbsent) {
    struct Case {
        const char* reader;
        int token_length;
        bool present;
    };
    const Case cases[] = {
        {"ring", 511, true},   {"ring", 512, false},   {"list", 511, true},
        {"list", 512, false},  {"string", 1022, true}, {"string", 1023, false},
        {"buffer 100", 99, true}, {"buffer 100", 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.reader << " " << c.token_length);
        const std::string token(c.token_length, 'x');
        // The long token sits between two short ones, so its index is 1 and a separator ends it,
        // not the end of the text.
        const std::string text = "a," + token + ",b";
        const char* result = nullptr;
        BXTokenList list(text.c_str(), ",");
        BXString owner(text.c_str());
        // Keeps the returned string alive until the comparison; a pointer into the temporary
        // itself would dangle once its statement ended.
        BXString from_owner;
        char buffer[100];
        if (std::strcmp(c.reader, "ring") == 0) result = BXI_GetTokenTemp(text.c_str(), ",", 1);
        if (std::strcmp(c.reader, "list") == 0) result = list.GetToken(1);
        if (std::strcmp(c.reader, "string") == 0) result = (from_owner = owner.GetToken(1, ",")).text;
        if (std::strcmp(c.reader, "buffer 100") == 0) result = BXI_GetToken(buffer, 100, text.c_str(), ",", 1);
        EXPECT_STREQ(c.present ? token.c_str() : nullptr, result);
    }
}

// Both BXI_GetTokenTemp and the list hand out pointers into a ring of eight buffers. Nine reads
// therefore overwrite only the first result, and a caller may hold at most eight at a time.
TEST(Tokens, RingResultsStayValidForEightCalls) {
    const char* text = "t0,t1,t2,t3,t4,t5,t6,t7,t8";
    BXTokenList list(text, ",");
    const char* from_ring[9];
    const char* from_list[9];
    for (int i = 0; i < 9; ++i) {
        from_ring[i] = BXI_GetTokenTemp(text, ",", i);
        from_list[i] = list.GetToken(i);
    }
    // Starts at 1 because result 0 now shows "t8", written by the ninth call.
    for (int i = 1; i < 9; ++i) {
        const std::string expected = "t" + std::to_string(i);
        EXPECT_STREQ(from_ring[i], expected.c_str());
        EXPECT_STREQ(from_list[i], expected.c_str());
    }
    // The ninth call reuses the buffer of the first.
    EXPECT_EQ(from_ring[8], from_ring[0]);
    EXPECT_EQ(from_list[8], from_list[0]);
}

// The other thread goes round a whole ring three times. Were the ring shared between threads,
// "main" would have been overwritten by "other".
TEST(Tokens, TheTemporaryRingBelongsToItsThread) {
    const char* mine = BXI_GetTokenTemp("main,x", ",", 0);
    std::thread other([] {
        for (int i = 0; i < 3 * BX_TOKEN_RING_SIZE; ++i) BXI_GetTokenTemp("other,x", ",", 0);
    });
    other.join();
    EXPECT_STREQ(mine, "main");
}

TEST(Tokens, TokenListKeepsItsOwnCopies) {
    char text[] = "red,green";
    char separator[] = ",";
    BXTokenList list(text, separator);
    // Both arrays are changed after construction, the text by one of equal length. A list that
    // kept the pointers would find neither the old words nor the old comma.
    std::strcpy(text, "xxxxxxxxx");
    separator[0] = ';';
    EXPECT_EQ(list.Count(), 2);
    EXPECT_STREQ(list.GetToken(1), "green");
}

// A word counts only when each side is an end of the list, a space, a comma or a semicolon; a tab
// does not separate. In "XA,A,A" the first "A,A" starts at index 1 and fails because X precedes
// it, so the search must go on at the next character to find the one at index 3. Skipping the
// whole failed occurrence would miss it. An empty name is never found, even between two commas.
TEST(Tokens, WholeWordsInLists) {
    struct Case {
        const char* list;
        const char* name;
        bool found;
    };
    const Case cases[] = {
        {"ALPHA_B,C", "ALPHA", false},
        {"C ALPHA", "ALPHA", true},
        {"C;ALPHA", "ALPHA", true},
        {"ALPHA,C", "ALPHA", true},
        {"ALPHA", "ALPHA", true},
        {"C,ALPHA;D", "ALPHA", true},
        {"XALPHA ALPHA", "ALPHA", true},
        {"ALPHAALPHA", "ALPHA", false},
        {"C\tALPHA", "ALPHA", false},
        {"XA,A,A", "A,A", true},  // the match overlaps an earlier occurrence
        {"", "ALPHA", false},
        {nullptr, "ALPHA", false},
        {"ALPHA", nullptr, false},
        {"A,,B", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.list ? c.list : "(null)") << " / " << (c.name ? c.name : "(null)"));
        EXPECT_EQ(BXI_IsWordInList(c.list, c.name), c.found);
    }
}

// ---------------------------------------------------------------------------------------
// Formatting

TEST(Formatting, LongTextsMoveToTheHeapAndArriveWhole) {
    // The lengths lie on both sides of the point where the result leaves the caller's buffer, and
    // the same texts then go through the three BXString formatting methods.
    for (int length : {0, 1, 4095, 4096, 4097, 10000}) {
        SCOPED_TRACE(length);
        const std::string text(length, 'q');
        char buffer[BX_FORMAT_BUFFER_SIZE];
        char* formatted = FormatInto(buffer, "%s", text.c_str());
        // A text of exactly BX_FORMAT_BUFFER_SIZE characters already needs the heap, because its
        // terminator takes one more byte.
        EXPECT_EQ(formatted == buffer, length < BX_FORMAT_BUFFER_SIZE);
        EXPECT_EQ(formatted, text);
        // Only a heap result may be deleted; otherwise the pointer is the local array.
        if (formatted != buffer) delete[] formatted;

        EXPECT_STREQ(BXString::FromFormat("%s", text.c_str()).text, text.c_str());
        BXString set("old");
        set.Format("%s", text.c_str());
        EXPECT_STREQ(set.text, text.c_str());
        BXString appended("<");
        appended.AppendFormat("%s", text.c_str());
        EXPECT_EQ(std::string(appended.text), "<" + text);
    }
}

// A text too long for the buffer is formatted a second time, and a va_list that has been read
// cannot be read again without a copy. The arguments after the long text, -3 and "end", would come
// out wrong if the second pass went on from where the first had stopped.
TEST(Formatting, TheSecondPassSeesEveryArgument) {
    const std::string text(5000, 'w');
    char buffer[BX_FORMAT_BUFFER_SIZE];
    char* formatted = FormatInto(buffer, "%d|%s|%d|%s", 17, text.c_str(), -3, "end");
    // Stops the test here on failure, since the delete[] below must not be given the local array.
    ASSERT_NE(formatted, buffer);
    EXPECT_EQ(std::string(formatted), "17|" + text + "|-3|end");
    delete[] formatted;
    EXPECT_EQ(std::string(BXString::FromFormat("%s%zu", text.c_str(), size_t{42}).text), text + "42");
}

TEST(Formatting, ValuesAndNullText) {
    struct Case {
        BXString formatted;
        const char* expected;
    };
    // The float nearest to 1.005 lies slightly below it, so two decimals give "1.00" and not
    // "1.01".
    const Case cases[] = {
        {BXString::FromFormat("%s", g_null_text), "(null)"},
        {BXString::FromFormat("[%s]", ""), "[]"},
        {BXString::FromFormat("%d %u %x", -5, 7u, 255), "-5 7 ff"},
        {BXString::FromFormat("%lld %zu", -9000000000LL, size_t{3}), "-9000000000 3"},
        {BXString::FromFormat("%.2f", 1.005f), "1.00"},
        {BXString::FromFormat("%5s|%-3d|", "ab", 7), "   ab|7  |"},
        {BXString::FromFormat("%%"), "%"},
    };
    for (const Case& c : cases) EXPECT_STREQ(c.formatted.text, c.expected);
}

// A failed conversion makes the setting functions give "", while appending leaves the string as it
// was, null included.
TEST(Formatting, AnEncodingErrorGivesTheEmptyTextOrAppendsNothing) {
    // A lone surrogate cannot be written as a multibyte character in the "C" locale.
    const wchar_t bad[] = {static_cast<wchar_t>(0xD800), 0};
    char probe[16];
    // Asks the C library first: a negative result is its encoding error, and where the character
    // is written without one there is nothing to test.
    if (std::snprintf(probe, sizeof probe, "%ls", bad) >= 0) GTEST_SKIP() << "this C library writes every wide character";

    char buffer[BX_FORMAT_BUFFER_SIZE];
    // The old content makes sure that the empty result below was written by the call; neither
    // "old" nor the leading "x" may remain.
    std::strcpy(buffer, "old");
    EXPECT_EQ(FormatInto(buffer, "x%ls", bad), buffer);
    EXPECT_STREQ(buffer, "");
    EXPECT_STREQ(BXString::FromFormat("x%ls", bad).text, "");
    BXString set("old");
    set.Format("x%ls", bad);
    EXPECT_STREQ(set.text, "");
    BXString appended("old");
    appended.AppendFormat("x%ls", bad);
    EXPECT_STREQ(appended.text, "old");
    BXString null_string;
    // Contrast with appending an empty text successfully, which turns a null string into "".
    null_string.AppendFormat("x%ls", bad);
    EXPECT_EQ(null_string.text, nullptr);
}

// ---------------------------------------------------------------------------------------
// Replacing

TEST(Replacing, ReplaceStringStopsAtTheFirstReplacementThatDoesNotFit) {
    struct Case {
        const char* text;
        const char* searched;
        const char* replacement;
        int out_size;
        const char* expected;  // the buffer starts as out_size - 1 '#' characters
    };
    // Each "bb" makes "a-a-a" one character longer, from 5 up to 8. Size 9 holds the full result
    // with its terminator, size 8 holds two replacements, and size 6 holds just the original.
    // Below that nothing is written.
    const Case cases[] = {
        {"a-a-a", "a", "bb", 9, "bb-bb-bb"},
        {"a-a-a", "a", "bb", 8, "bb-bb-a"},   // one byte short for the third
        {"a-a-a", "a", "bb", 6, "a-a-a"},     // no room for any
        {"a-a-a", "a", "bb", 5, "####"},      // the text itself does not fit: untouched
        {"abcdef", "a", "b", 6, "#####"},
        {"abc", "b", "", 4, "ac"},            // exactly fits
        {"aaa", "a", "bbb", 10, "bbbbbbbbb"},
        {"xax", "a", "aa", 10, "xaax"},       // a replacement is not searched again
        {"aaa", "a", "aa", 7, "aaaaaa"},
        {"aaaa", "aa", "b", 5, "bb"},         // left to right, no overlap
        {"aaa", "aa", "b", 4, "ba"},
        {"abcabc", "abc", "", 7, ""},
        {"abc", "x", "y", 4, "abc"},
        {"", "a", "b", 1, ""},
        {"a", "a", "b", 2, "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " " << c.searched << "->" << c.replacement << " in "
                                        << c.out_size);
        // The fill character shows whether the function wrote at all, and the final terminator
        // keeps an untouched buffer readable as a string.
        std::vector<char> out(c.out_size, '#');
        out.back() = '\0';
        // The buffer is returned even when the text did not fit, so a caller cannot detect that
        // from the result. Null comes back only for the bad arguments tried after the loop.
        EXPECT_EQ(BXI_ReplaceString(c.text, c.searched, c.replacement, out.data(), c.out_size), out.data());
        EXPECT_STREQ(out.data(), c.expected);
    }
    char out[4] = "##";
    EXPECT_EQ(BXI_ReplaceString(nullptr, "a", "b", out, 4), nullptr);
    EXPECT_EQ(BXI_ReplaceString("a", "a", "b", out, 0), nullptr);
    EXPECT_EQ(BXI_ReplaceString("a", "a", "b", nullptr, 4), nullptr);
    // Neither the null text nor the zero size may have changed the buffer.
    EXPECT_STREQ(out, "##");
}

// Unlike BXI_ReplaceString, the method has no size limit and enlarges its own text, so three "a"
// become nine "b". Inserted text is not searched again: "aa" with "a" replaced by "aa" ends at
// four characters. An empty or null searched text, or a null replacement, changes nothing, while
// an empty replacement deletes.
TEST(Replacing, StringReplaceMakesRoomForEveryOccurrence) {
    struct Case {
        const char* text;
        const char* searched;
        const char* replacement;
        const char* expected;
    };
    const Case cases[] = {
        {"aaa", "a", "bbb", "bbbbbbbbb"},
        {"a.b.c", ".", "::", "a::b::c"},
        {"abab", "ab", "x", "xx"},
        {"aa", "a", "aa", "aaaa"},
        {"x", "x", "0123456789", "0123456789"},
        {"ab", "abc", "0123456789", "ab"},
        {"ab", "b", "", "a"},
        {"abc", "", "x", "abc"},
        {"abc", nullptr, "x", "abc"},
        {"abc", "b", nullptr, "abc"},
        {"", "a", "b", ""},
        {nullptr, "a", "b", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.text ? c.text : "(null)") << " "
                                        << (c.searched ? c.searched : "(null)"));
        BXString s(c.text);
        s.Replace(c.searched, c.replacement);
        EXPECT_STREQ(c.expected, s.text);
    }
}

TEST(Replacing, ReplaceCharInPlace) {
    char text[] = "a.b.c";
    BXI_ReplaceChar(text, '.', '/');
    EXPECT_STREQ(text, "a/b/c");
    // Null is accepted and ignored; the call only has to return.
    BXI_ReplaceChar(nullptr, '.', '/');
}

// ---------------------------------------------------------------------------------------
// BXString

TEST(String, NullAndEmptyAreDistinct) {
    EXPECT_EQ(BXString().text, nullptr);
    EXPECT_EQ(BXString(nullptr).text, nullptr);
    EXPECT_STREQ(BXString("").text, "");
    const BXString null_string;
    EXPECT_EQ(BXString(null_string).text, nullptr);
    BXString assigned("x");
    assigned = null_string;
    EXPECT_EQ(assigned.text, nullptr);

    const BXString original("deep");
    const BXString copy(original);
    EXPECT_STREQ(copy.text, "deep");
    // Each string owns its own buffer, so a copy must have a different address as well as the same
    // text.
    EXPECT_NE(copy.text, original.text);
}

// Two nulls are not equal here, unlike in EXPECT_STREQ; only two existing texts can match.
TEST(String, EqualityNeedsTwoTexts) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {nullptr, nullptr, false}, {nullptr, "", false}, {"", nullptr, false}, {"", "", true},
        {"a", "a", true},          {"a", "b", false},    {"a", "ab", false},   {"\xE9", "\xE9", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BXI_IsSameString(c.a, c.b), c.equal);
        EXPECT_EQ(BXString(c.a).Equals(BXString(c.b)), c.equal);
    }
}

// A start at or beyond the end gives null and not "", so "abc" from 3 has no text. A length of 0
// from a valid start gives "", and a length running past the end is cut: "abc" from 1 for 10 is
// "bc".
TEST(String, Substring) {
    struct Case {
        const char* text;
        int start;
        int length;
        const char* expected;
    };
    const Case cases[] = {
        {"abc", 3, 10, nullptr}, {"abc", 1, 10, "bc"}, {"abc", 0, 2, "ab"}, {"abc", 2, 1, "c"},
        {"abc", 1, 0, ""},       {"abc", 4, 1, nullptr}, {"", 0, 1, nullptr}, {nullptr, 0, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.text ? c.text : "(null)") << " " << c.start << "," << c.length);
        EXPECT_STREQ(c.expected, BXString(c.text).Substring(c.start, c.length).text);
    }
}

// The source may lie inside the buffer being replaced. The new text has to be taken before the old
// buffer is released or overwritten, or these calls would read freed or changed memory.
TEST(String, SetFromItsOwnTextOrAPartOfIt) {
    BXString s("hello world");
    s.Set(s.text);
    EXPECT_STREQ(s.text, "hello world");
    // Offset 6 skips "hello " and points at "world" in the middle of the string's own buffer.
    s.Set(s.text + 6);
    EXPECT_STREQ(s.text, "world");
    BXString& same = s;
    s = same;
    EXPECT_STREQ(s.text, "world");
    // Appending its own text needs the same care, because the string grows while its old buffer is
    // still the source.
    s.Append(s.text);
    EXPECT_STREQ(s.text, "worldworld");
    s.Set(nullptr);
    EXPECT_EQ(s.text, nullptr);
}

// Adding null changes nothing, so null plus null stays null, but adding "" to null gives an empty
// text. Append, operator+ with a C string and operator+ with a BXString must all agree.
TEST(String, AppendAndConcatenate) {
    struct Case {
        const char* text;
        const char* added;
        const char* expected;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr}, {nullptr, "", ""},   {nullptr, "ab", "ab"}, {"ab", nullptr, "ab"},
        {"ab", "cd", "abcd"},        {"", "", ""},        {"ab", "", "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.text ? c.text : "(null)") << " + " << (c.added ? c.added : "(null)"));
        BXString appended(c.text);
        appended.Append(c.added);
        EXPECT_STREQ(c.expected, appended.text);
        const BXString left(c.text);
        EXPECT_STREQ(c.expected, (left + c.added).text);
        EXPECT_STREQ(c.expected, (left + BXString(c.added)).text);
        // operator+ builds a new string and must leave its left operand alone.
        EXPECT_STREQ(c.text, left.text);
    }
}

// A count at or above the length leaves "" rather than null, so "abcd" less 9 is the same as less
// 4. Null stays null.
TEST(String, RemoveLast) {
    struct Case {
        const char* text;
        int count;
        const char* expected;
    };
    const Case cases[] = {
        {"abcd", 1, "abc"}, {"abcd", 3, "a"}, {"abcd", 4, ""}, {"abcd", 9, ""},
        {"abcd", 0, "abcd"}, {"", 1, ""},     {nullptr, 1, nullptr},
    };
    for (const Case& c : cases) {
        BXString s(c.text);
        s.RemoveLast(c.count);
        EXPECT_STREQ(c.expected, s.text);
    }
}

TEST(String, ToLowerFoldsOnlyAsciiCapitals) {
    // The characters @ and [ sit just outside A to Z, and ` and { just outside a to z, so a range
    // check off by one would show. The bytes from 0x80 up must come through unchanged.
    BXString s("AbZ@[`az{\xC4\xE9\x80\xFF");
    s.ToLower();
    EXPECT_STREQ(s.text, "abz@[`az{\xC4\xE9\x80\xFF");
    BXString null_string;
    null_string.ToLower();
    EXPECT_EQ(null_string.text, nullptr);
}

TEST(String, FormattingIntoStrings) {
    BXString s;
    // Appending to a null string starts a new text.
    s.AppendFormat("%d", 1);
    EXPECT_STREQ(s.text, "1");
    s.AppendFormat("-%s", "two");
    EXPECT_STREQ(s.text, "1-two");
    // Format discards the old text, where AppendFormat keeps it.
    s.Format("%c", 'z');
    EXPECT_STREQ(s.text, "z");
    BXString null_string;
    // The formatted text is empty but the append succeeded, so the string stops being null.
    null_string.AppendFormat("%s", "");
    EXPECT_STREQ(null_string.text, "");
}

// ---------------------------------------------------------------------------------------
// C-string helpers

TEST(CStrings, NullArguments) {
    EXPECT_EQ(BXI_GetStringLength(nullptr), 0);
    EXPECT_EQ(BXI_GetStringLength("abc"), 3);

    // Null is duplicated as an allocated empty text, so the caller always has something to
    // release. It takes std::free, whereas heap results of BXI_FormatTextV take delete[].
    char* duplicate = BXI_DuplicateString(nullptr);
    EXPECT_STREQ(duplicate, "");
    std::free(duplicate);
    duplicate = BXI_DuplicateString("copy");
    EXPECT_STREQ(duplicate, "copy");
    std::free(duplicate);

    char destination[8] = "xyz";
    EXPECT_EQ(BXI_CopyString(nullptr, "a"), nullptr);
    // A null source empties the destination instead of leaving "xyz" in it.
    EXPECT_EQ(BXI_CopyString(destination, nullptr), destination);
    EXPECT_STREQ(destination, "");
    EXPECT_STREQ(BXI_CopyString(destination, "abc"), "abc");

    const char* text = "abcabc";
    // The result points into the searched text itself, here at index 2, and is not a copy.
    EXPECT_EQ(BXI_FindSubstring(text, "ca"), text + 2);
    EXPECT_EQ(BXI_FindSubstring(text, "x"), nullptr);
    EXPECT_EQ(BXI_FindSubstring(nullptr, "a"), nullptr);
    EXPECT_EQ(BXI_FindSubstring(text, nullptr), nullptr);
}

// The fallback of 2.5 is used only for null. Text that does not start with a number gives 0,
// leading spaces are skipped, and whatever follows the number is ignored.
TEST(CStrings, ParseFloat) {
    struct Case {
        const char* text;
        float expected;
    };
    const Case cases[] = {
        {nullptr, 2.5f}, {"1.5", 1.5f}, {"  -3.25xyz", -3.25f}, {"abc", 0.0f}, {"", 0.0f}, {"1e3", 1000.0f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(BXI_ParseFloat(c.text, 2.5f), c.expected);
}

}  // namespace
