// The command line of quilo-publish: parses the arguments, runs one
// subcommand and reports on the given streams. Exit codes: 0 done, 1 bad
// input or a failed file operation, 2 a usage error.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace quilo::publish {

// args excludes the program name.
int RunPublishTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

std::string UsageText();

}  // namespace quilo::publish
