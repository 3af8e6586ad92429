// The command line of a POSIX system is bytes, UTF-8 by convention: it goes
// on as it is.
#include "tool_main.h"

int main(int argc, char** argv) {
    return koltra2::common::ToolMain(std::vector<std::string>(argv + 1, argv + argc));
}
