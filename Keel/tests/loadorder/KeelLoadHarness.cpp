// Loads the foundation library into this process, which like a host has Qt loaded but nothing
// of the system, asks it through the probe library, unloads both and reports what is left, one
// "key=value" line each: harness <Keel library> <probe library>.
#include <QtGlobal>

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdio>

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

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <Keel library> <probe library>\n", argv[0]);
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
    using CountQuery = int (*)();
    const auto title = symbol<TextQuery>(probe, "keel_probe_title");
    const auto temporaryFolder = symbol<TextQuery>(probe, "keel_probe_temporary_folder");
    const auto codecCount = symbol<CountQuery>(probe, "keel_probe_codec_count");
    const auto unitConstants = symbol<TextQuery>(probe, "keel_probe_unit_constants");
    if (!title || !temporaryFolder || !codecCount || !unitConstants)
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

    dlclose(probe);
    dlclose(keel);
    std::printf("keelLoadedAfterClose=%d\n", dlopen(argv[1], RTLD_NOW | RTLD_NOLOAD) ? 1 : 0);
    std::printf("temporaryAfterClose=%d\n", exists(temporary) ? 1 : 0);
    return 0;
}
