// Which device nodes let a kind of hardware decoder be asked at all, laid out
// in a folder of the test's own in place of the system's.
#include "TestSupport.h"
#include "player/VideoDecoderSetup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

TEST(DeviceNodes, EachKindIsAskedOnlyWhereItsNodeExists) {
    struct Case {
        const char* name;
        std::vector<std::string> nodes; // created as empty files under the root
        bool vaapi, vdpau, cuda;
    };
    const Case cases[] = {
        {"nothing", {}, false, false, false},
        {"render node", {"dri/renderD128"}, true, true, false},
        {"card node only", {"dri/card0"}, false, false, false},
        {"NVIDIA control node", {"nvidiactl"}, false, true, true},
        {"both", {"dri/card0", "dri/renderD129", "nvidiactl"}, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir root;
        for (const std::string& node : c.nodes) {
            fs::create_directories((root.path() / node).parent_path());
            testsupport::WriteFileBytes(root.path() / node, "");
        }
        EXPECT_EQ(player::DeviceNodePresent(AV_HWDEVICE_TYPE_VAAPI, root.path()), c.vaapi);
        EXPECT_EQ(player::DeviceNodePresent(AV_HWDEVICE_TYPE_VDPAU, root.path()), c.vdpau);
        EXPECT_EQ(player::DeviceNodePresent(AV_HWDEVICE_TYPE_CUDA, root.path()), c.cuda);
    }
}

} // namespace
