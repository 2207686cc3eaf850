// Whole-name wildcard matching, with and without case folding.
#include <gtest/gtest.h>

#include <string>

#include "base/util/wildcard_match.h"

TEST(WildcardMatch, Table) {
    struct Case {
        const char* name;
        const char* pattern;
        bool ignore_case;
        bool matches;
    };
    // The pattern must cover the whole name, so a star may have to give up its first fit. In
    // "abcbc" against "a*bc" the first "bc" leaves two characters over, and the star must grow to
    // take it. Four "a" between stars need four in the name. Folding leaves bytes outside ASCII
    // alone, and a null name does not match even "*".
    const Case cases[] = {
        {"a.png", "*.png", false, true},       {"a.PNG", "*.png", false, false},
        {"a.PNG", "*.png", true, true},        {"a.png", "*", false, true},
        {"", "*", false, true},                {"", "", false, true},
        {"a", "", false, false},               {"abc", "a*c", false, true},
        {"abcbc", "a*bc", false, true},        {"abcbd", "a*bc", false, false},
        {"aaaa", "*a*a*a*a*", false, true},    {"aaa", "*a*a*a*a*", false, false},
        {"x.tar.gz", "*.gz", false, true},     {"x.tar.gz", "*.tar", false, false},
        {"A_Z", "a_z", true, true},            {"\xC4", "\xE4", true, false},
        {nullptr, "*", false, false},          {"a", nullptr, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BXI_MatchWildcardPattern(c.name, c.pattern, c.ignore_case), c.matches)
            << (c.name ? c.name : "(null)") << " ~ " << (c.pattern ? c.pattern : "(null)") << " fold " << c.ignore_case;
}

TEST(WildcardMatch, LongNamesWithManyStars) {
    // A matcher that recursed at every star would not finish here.
    std::string name(100000, 'a');
    // There is no "b" to end on, so this is the costly case; changing the last character below
    // makes it match.
    EXPECT_FALSE(BXI_MatchWildcardPattern(name.c_str(), "*a*a*a*a*a*b", false));
    name.back() = 'b';
    EXPECT_TRUE(BXI_MatchWildcardPattern(name.c_str(), "*a*a*a*a*a*b", false));
}
