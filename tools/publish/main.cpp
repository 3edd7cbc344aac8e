// quilo-publish: the maker's publishing tool (see PublishCli.h).
#include <iostream>

#include "PublishCli.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return quilo::publish::RunPublishTool(args, std::cout, std::cerr);
}
