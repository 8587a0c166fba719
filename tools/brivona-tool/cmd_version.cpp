// brivona-tool version: prints the program's version, the same number the
// viewer shows.
#include "playcore/Version.h"

#include <cstdio>

const char* help_version() {
    return "version                      print the version of brivona-tool";
}

int cmd_version(int /*argc*/, char** /*argv*/) {
    std::printf("brivona-tool %s\n", playcore::kProgramVersion);
    return 0;
}
