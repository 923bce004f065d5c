// A plug-in library that the load harness has the library manager load. It links nothing of the
// system, so that it never keeps the foundation library in the process: while it loads it
// registers a codec through the probe library, found by the path in "KEEL_LOAD_PROBE_PATH";
// when it is unloaded it says so.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace {

struct Registration
{
    Registration()
    {
        const char* probePath = std::getenv("KEEL_LOAD_PROBE_PATH");
        void* probe = probePath ? dlopen(probePath, RTLD_NOW | RTLD_NOLOAD) : nullptr;
        if (!probe)
            return;
        // A look-up in the probe's own scope, which binds this library to nothing.
        if (auto registerCodec = reinterpret_cast<int (*)(const char*)>(dlsym(probe, "keel_probe_register_codec")))
            registerCodec("Probe");
        dlclose(probe);
    }

    ~Registration()
    {
        std::printf("pluginUnloaded=1\n");
        std::fflush(stdout);
    }
};

const Registration registration;

} // namespace
