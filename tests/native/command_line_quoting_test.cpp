/*
 * Checks the quoting of single arguments and of whole command lines against Windows command-line
 * parsing. An argument is wrapped in quotes only when it is empty or holds a blank, tab or quote,
 * and backslashes are doubled only before a quote or the closing quote. The program is always
 * quoted.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "case_name.h"
#include "command_line_quoting.h"

namespace native {
namespace {

// name feeds caseName for the test's name, argument is the input, and quoted is the expected
// result.
struct QuoteCase {
    std::string name;
    std::string argument;
    std::string quoted;
};

// Brackets make leading, trailing or empty arguments visible in failure output.
void PrintTo(const QuoteCase& c, std::ostream* out) {
    *out << c.name << ": [" << c.argument << "]";
}

class QuoteArgument : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(QuoteArgument, FollowsTheWindowsRules) {
    EXPECT_EQ(quoteArgument(GetParam().argument), GetParam().quoted);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuoteArgument,
    ::testing::Values(QuoteCase{"plain", "--pipe=tessaly_pipe_abc", "--pipe=tessaly_pipe_abc"},
                      QuoteCase{"empty", "", "\"\""},
                      QuoteCase{"blank", "two words", "\"two words\""},
                      QuoteCase{"tab", "a\tb", "\"a\tb\""},
                      QuoteCase{"quote", "say \"hi\"", "\"say \\\"hi\\\"\""},
                      QuoteCase{"backslashes_alone_stay", "C:\\a\\b", "C:\\a\\b"},
                      QuoteCase{"backslashes_in_quotes_stay", "C:\\a b\\c", "\"C:\\a b\\c\""},
                      QuoteCase{"trailing_backslash_doubled", "C:\\a b\\", "\"C:\\a b\\\\\""},
                      QuoteCase{"backslashes_before_quote", "a\\\"b", "\"a\\\\\\\"b\""},
                      QuoteCase{"option_with_quoted_path", "--install-plugins=\"C:\\p q\\plan\"",
                                "\"--install-plugins=\\\"C:\\p q\\plan\\\"\""}),
    tessaly::test::caseName);

TEST(BuildCommandLine, QuotesTheProgramAlwaysAndArgumentsWhenNeeded) {
    // The empty argument becomes "" so that it still counts as one argument.
    EXPECT_EQ(buildCommandLine("C:\\Program Files\\T\\Tessaly.exe", {"--pipe=x", "a b", ""}),
              "\"C:\\Program Files\\T\\Tessaly.exe\" --pipe=x \"a b\" \"\"");
    EXPECT_EQ(buildCommandLine("C:\\T.exe", {}), "\"C:\\T.exe\"");
}

}  // namespace
}  // namespace native
