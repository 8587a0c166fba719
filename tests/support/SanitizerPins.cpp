// Linked into every test program. Under AddressSanitizer the OpenGL driver
// and its loader are kept loaded to the end of the process: the GL libraries
// unload them when the display closes, and a leak inside an unloaded library
// is reported from an unknown module, which no suppression can name. Kept
// loaded, the driver's own leaks carry its name (tests/lsan.supp).
#if defined(__SANITIZE_ADDRESS__)

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <string>

namespace {

void Pin(const std::string& library) {
    // A handle opened with RTLD_NODELETE keeps the library for good; the
    // handle itself is not needed.
    dlopen(library.c_str(), RTLD_NOW | RTLD_NODELETE);
}

[[maybe_unused]] const bool kPinned = [] {
    Pin("libGLX_mesa.so.0");
    Pin("libEGL_mesa.so.0");
    // The software driver lives in the dri folder beside the vendor library,
    // unless the environment names another folder.
    std::string folder;
    if (const char* path = std::getenv("LIBGL_DRIVERS_PATH"); path != nullptr && *path != '\0') {
        folder = path;
    } else if (void* vendor = dlopen("libGLX_mesa.so.0", RTLD_NOW | RTLD_NOLOAD)) {
        char origin[4096] = {};
        if (dlinfo(vendor, RTLD_DI_ORIGIN, origin) == 0) {
            folder = std::string(origin) + "/dri";
        }
        dlclose(vendor);
    }
    if (!folder.empty()) {
        Pin(folder + "/swrast_dri.so");
    }
    return true;
}();

} // namespace

#endif
