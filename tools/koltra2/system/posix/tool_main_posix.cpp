// The command line of a POSIX system is bytes, UTF-8 by convention: it goes
// on as it is. Standard streams the program was started without are seen
// to first.
#include "system/system.h"
#include "system/tool_main.h"

int main(int argc, char** argv) {
    koltra2::system::GuardStandardStreams();
    return koltra2::system::ToolMain(std::vector<std::string>(argv + 1, argv + argc));
}
