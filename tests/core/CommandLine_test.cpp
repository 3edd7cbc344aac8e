// Splitting Windows-style parameter strings.
#include "support/CommandLine.h"

#include <gtest/gtest.h>

namespace quilo {
namespace {

using Args = std::vector<std::string>;

struct SplitCase {
    std::string params;
    Args expected;
};

class SplitCommandLineTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLineTest, SplitsLikeWindows) {
    EXPECT_EQ(SplitCommandLine(GetParam().params), GetParam().expected) << GetParam().params;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitCommandLineTest,
    ::testing::Values(
        // Blank strings give no arguments; blanks only separate.
        SplitCase{"", {}}, SplitCase{"   \t ", {}}, SplitCase{"1 ", {"1"}},
        SplitCase{"  a \t b  ", {"a", "b"}},
        // Quotes group and vanish; they may start or end mid-argument.
        SplitCase{R"("c:\program files\x.exe" /s)", {R"(c:\program files\x.exe)", "/s"}},
        SplitCase{R"(a"b c"d e)", {"ab cd", "e"}},
        SplitCase{R"(a "" b)", {"a", "", "b"}},
        SplitCase{R"("open ended)", {"open ended"}},
        // Backslashes not before a quote are literal.
        SplitCase{R"(c:\dir\ \\server\share)", {R"(c:\dir\)", R"(\\server\share)"}},
        // 2n backslashes + quote: n backslashes, the quote groups.
        SplitCase{R"("a\\" b)", {R"(a\)", "b"}},
        SplitCase{R"(a\\\\"b c")", {R"(a\\b c)"}},
        // 2n+1 backslashes + quote: n backslashes and a literal quote.
        SplitCase{R"(a\"b)", {R"(a"b)"}},
        SplitCase{R"(a\\\"b c)", {R"(a\"b)", "c"}},
        SplitCase{R"("a \" b")", {R"(a " b)"}},
        // Two quotes inside a quoted stretch: a literal quote, still quoted.
        SplitCase{R"("a""b c" d)", {R"(a"b c)", "d"}},
        SplitCase{R"("""")", {R"(")"}}));

}  // namespace
}  // namespace quilo
