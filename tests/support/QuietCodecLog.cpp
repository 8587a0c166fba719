// Linked into every test program. The generator's encoders report their
// settings and statistics at the information level, a screenful per file;
// in a failing test's output they bury the failure itself. Warnings and
// errors still print.
extern "C" {
#include <libavutil/log.h>
}

namespace {

[[maybe_unused]] const bool kQuiet = [] {
    av_log_set_level(AV_LOG_WARNING);
    return true;
}();

} // namespace
