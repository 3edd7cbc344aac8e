// Windows-style splitting of a parameter string.
#include "support/CommandLine.h"

namespace quilo {
namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

// Each outer round skips blanks, then builds one argument until an unquoted blank or the end of
// the text; quoting state starts off again for every argument. For example, `"a b" c\"d` gives the
// two arguments `a b` and `c"d`.
std::vector<std::string> SplitCommandLine(const std::string& params) {
    std::vector<std::string> args;
    const std::size_t len = params.size();
    std::size_t i = 0;
    for (;;) {
        while (i < len && IsBlank(params[i])) ++i;
        if (i >= len) break;
        std::string arg;
        bool inQuotes = false;
        while (i < len && (inQuotes || !IsBlank(params[i]))) {
            const char c = params[i];
            if (c == '\\') {
                // Counts the whole run of backslashes. Example: three before a quote give one
                // backslash and a literal quote; two give one backslash, and the quote then
                // toggles quoting on the next pass.
                std::size_t run = 0;
                while (i + run < len && params[i + run] == '\\') ++run;
                i += run;
                if (i < len && params[i] == '"') {
                    arg.append(run / 2, '\\');
                    if (run % 2 == 1) {
                        arg += '"';
                        ++i;
                    }
                    // With an even run the quote is handled as a quote next.
                } else {
                    arg.append(run, '\\');
                }
            } else if (c == '"') {
                // Outside quotes, `""` opens and closes quoting and adds nothing.
                if (inQuotes && i + 1 < len && params[i + 1] == '"') {
                    arg += '"';
                    i += 2;
                } else {
                    inQuotes = !inQuotes;
                    ++i;
                }
            } else {
                arg += c;
                ++i;
            }
        }
        // Pushed even when empty, so a lone `""` still gives one empty argument.
        args.push_back(std::move(arg));
    }
    return args;
}

}  // namespace quilo
