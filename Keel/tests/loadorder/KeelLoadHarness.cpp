// Loads the foundation library into this process, which like a host has Qt loaded but nothing
// of the system, asks it through the probe library, has its library manager load the probe
// plug-in library, unloads it and reports what is left, one "key=value" line each:
// harness <Keel library> <probe library> <probe plug-in library>.
#include <QtGlobal>

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

namespace {

template <class Function>
Function symbol(void* library, const char* name)
{
    return reinterpret_cast<Function>(dlsym(library, name));
}

bool exists(const char* path)
{
    struct stat status {};
    return stat(path, &status) == 0;
}

int fail(const char* what)
{
    const char* error = dlerror();
    std::printf("error=%s: %s\n", what, error ? error : "");
    return 1;
}

using CountQuery = int (*)();

// The plug-in library as the system knows it, and how to ask for the codecs when it goes.
void* watchedPlugin = nullptr;
CountQuery codecCount = nullptr;

} // namespace

// Every dlclose of the process comes here first, also Qt's on behalf of the library manager: so
// the harness sees the codecs at the moment the manager lets the plug-in library go.
extern "C" int dlclose(void* handle) noexcept
{
    static const auto next = reinterpret_cast<int (*)(void*)>(dlsym(RTLD_NEXT, "dlclose"));
    if (watchedPlugin && handle == watchedPlugin) {
        watchedPlugin = nullptr;
        std::printf("codecsAtPluginUnload=%d\n", codecCount());
    }
    return next(handle);
}

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <Keel library> <probe library> <probe plug-in library>\n", argv[0]);
        return 2;
    }
    std::printf("qt=%s\n", qVersion());
    void* keel = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!keel)
        return fail("loading Keel");
    void* probe = dlopen(argv[2], RTLD_NOW | RTLD_LOCAL);
    if (!probe)
        return fail("loading the probe");

    using TextQuery = int (*)(char*, int);
    using LoadRequest = int (*)(const char*);
    const auto title = symbol<TextQuery>(probe, "keel_probe_title");
    const auto temporaryFolder = symbol<TextQuery>(probe, "keel_probe_temporary_folder");
    const auto loadPlugin = symbol<LoadRequest>(probe, "keel_probe_load_plugin");
    codecCount = symbol<CountQuery>(probe, "keel_probe_codec_count");
    const auto unitConstants = symbol<TextQuery>(probe, "keel_probe_unit_constants");
    if (!title || !temporaryFolder || !codecCount || !loadPlugin || !unitConstants)
        return fail("finding the probe's functions");

    char text[4096];
    if (title(text, sizeof text) < 0)
        return fail("title");
    std::printf("title=%s\n", text);
    std::printf("codecs=%d\n", codecCount());
    if (unitConstants(text, sizeof text) < 0)
        return fail("unit constants");
    std::printf("units=%s\n", text);
    char temporary[4096];
    if (temporaryFolder(temporary, sizeof temporary) < 0)
        return fail("temporary folder");
    std::printf("temporary=%s\n", temporary);
    std::printf("temporaryWhileLoaded=%d\n", exists(temporary) ? 1 : 0);

    setenv("KEEL_LOAD_PROBE_PATH", argv[2], 1);
    std::printf("pluginLoad=%d\n", loadPlugin(argv[3]));
    std::printf("codecsWithPlugin=%d\n", codecCount());
    // The handle the loader gives for the plug-in library; the look-up itself is given back at once.
    watchedPlugin = dlopen(argv[3], RTLD_NOW | RTLD_NOLOAD);
    if (!watchedPlugin)
        return fail("finding the plug-in library");
    void* lookUp = watchedPlugin;
    watchedPlugin = nullptr;
    dlclose(lookUp);
    watchedPlugin = lookUp;
    std::fflush(stdout);

    // The probe depends on Keel: both go in the probe's close, Keel's end steps while the
    // probe's code is still there to ask.
    dlclose(keel);
    dlclose(probe);
    std::printf("keelLoadedAfterClose=%d\n", dlopen(argv[1], RTLD_NOW | RTLD_NOLOAD) ? 1 : 0);
    std::printf("temporaryAfterClose=%d\n", exists(temporary) ? 1 : 0);
    std::printf("pluginLoadedAfterClose=%d\n", dlopen(argv[3], RTLD_NOW | RTLD_NOLOAD) ? 1 : 0);
    return 0;
}
