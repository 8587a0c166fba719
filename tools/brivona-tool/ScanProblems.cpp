/*
 * Prints each scan problem to stderr as one escaped "path: reason" line after the command name,
 * skipping lines already printed.
 */
#include "ScanProblems.h"

#include "playcore/TextEscape.h"

#include <cstdio>

void ScanProblemPrinter::ScanProblem(const std::string& path, const std::string& why) {
    const std::string line = playcore::EscapeForText(path) + ": " + playcore::EscapeForText(why);
    if (told_.insert(line).second) {
        std::fprintf(stderr, "brivona-tool %s: %s\n", command_, line.c_str());
    }
}
