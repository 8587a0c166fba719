// brivona-tool: the command-line companion of the viewer. Each subcommand
// lives in its own cmd_<name>.cpp; the build generates the table of the
// commands this program runs itself and of those it hands over to a program
// beside it (the ones that need FFmpeg or the player, which would otherwise
// make every command pay for loading them).
#include "CheckedStdout.h"
#include "playcore/TemporaryCleanup.h"
#include "playcore/Version.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

#define BRIVONA_COMMAND(name)                                                                      \
    int cmd_##name(int argc, char** argv);                                                         \
    const char* help_##name();
#include "commands.inc"
#undef BRIVONA_COMMAND

namespace {

struct Command {
    const char* name;
    int (*run)(int, char**);
    const char* (*help)();
};

struct Handover {
    const char* name;
    const char* program;
};

#define BRIVONA_COMMAND(name) Command{#name, &cmd_##name, &help_##name},
const Command kCommands[] = {
#include "commands.inc"
};
#undef BRIVONA_COMMAND

#define BRIVONA_HANDOVER(name, program) Handover{#name, program},
const Handover kHandovers[] = {
#include "handover.inc"
    Handover{nullptr, nullptr}};
#undef BRIVONA_HANDOVER

// Path of a helper program: beside this executable (the build tree), else
// in the helper folder the installation puts it in, found relative to this
// executable so that an installation under any prefix (or DESTDIR) works.
std::string Sibling(const char* program) {
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        return program;
    }
    std::string path(self, static_cast<size_t>(n));
    const std::string dir = path.substr(0, path.rfind('/') + 1);
    const std::string beside = dir + program;
    if (::access(beside.c_str(), X_OK) == 0) {
        return beside;
    }
    const std::string installed = dir + BRIVONA_HELPER_DIR + "/" + program;
    return ::access(installed.c_str(), X_OK) == 0 ? installed : beside;
}

// The usage lines of the commands another program runs, written to `out` by
// that program itself. False when it cannot be run.
bool ListCommandsOf(const char* program, std::FILE* out) {
    const std::string path = Sibling(program);
    std::fflush(out);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ::fileno(out), STDOUT_FILENO);
    char listFlag[] = "--commands";
    char* const args[] = {const_cast<char*>(path.c_str()), listFlag, nullptr};
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        return false;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void ListCommands(std::FILE* out) {
    for (const Command& c : kCommands) {
        std::fprintf(out, "  %s\n", c.help());
    }
    const char* listed = nullptr;
    for (const Handover* h = kHandovers; h->name != nullptr; ++h) {
        if (listed != nullptr && std::strcmp(listed, h->program) == 0) {
            continue;
        }
        listed = h->program;
        if (!ListCommandsOf(h->program, out)) {
            std::fprintf(out, "  (the commands of %s: it is missing beside %s)\n", h->program,
                         BRIVONA_PROGRAM);
        }
    }
}

void Usage(std::FILE* out) {
    std::fprintf(out,
                 "Usage: %s COMMAND [ARGS...]\n"
                 "The command-line companion of the BrivonaS viewer: lists, checks, joins,\n"
                 "converts and renders the recordings of the 360-degree dash camera.\n"
                 "\n"
                 "Options:\n"
                 "  -h, --help     show this help and exit\n"
                 "  --version      show the version and exit\n"
                 "\n"
                 "Commands:\n",
                 BRIVONA_PROGRAM);
    ListCommands(out);
}

// Runs `program` beside this one with the same arguments; returns only when
// it cannot be started.
int HandOver(const Handover& h, char** argv) {
    const std::string path = Sibling(h.program);
    ::execv(path.c_str(), argv);
    std::fprintf(stderr, "%s: the command '%s' is run by %s, which cannot be started: %s\n",
                 BRIVONA_PROGRAM, h.name, path.c_str(), std::strerror(errno));
    return 127;
}

} // namespace

int main(int argc, char** argv) {
    // Outputs being written vanish with the process where the file system
    // allows anonymous files; elsewhere a terminating signal removes them.
    playcore::InstallTemporaryCleanup();
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        Usage(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    const std::string_view wanted = argv[1];
    if (wanted == "--version") {
        std::printf("%s %s\n", BRIVONA_PROGRAM, playcore::kProgramVersion);
        return 0;
    }
    if (wanted == "--commands") {
        ListCommands(stdout);
        return 0;
    }
    for (const Command& c : kCommands) {
        if (wanted == c.name) {
            // The listing above hands stdout's descriptor to other programs;
            // a command prints through the checked stream.
            UseCheckedStdout();
            return FinishStdout(c.run(argc - 1, argv + 1));
        }
    }
    for (const Handover* h = kHandovers; h->name != nullptr; ++h) {
        if (wanted == h->name) {
            return HandOver(*h, argv);
        }
    }
    std::fprintf(stderr, "%s: unknown command '%s'\n", BRIVONA_PROGRAM, argv[1]);
    Usage(stderr);
    return 2;
}
