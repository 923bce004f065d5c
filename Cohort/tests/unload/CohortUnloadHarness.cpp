// Loads the set library into a process that holds only the foundation library, checks what its
// registration table left in the foundation's registries, unloads it and checks that its flag
// and its reader plug-ins went with it: harness <set library>. Exit code 0 when all holds.
#include "Keel/FeatureFlags.h"
#include "Keel/PluginFactory.h"

#include <QString>

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

const QString Flag = QStringLiteral("SetApiSupportsDifferentFrameSizes");

bool HasReader(const char* category, const char* name)
{
    const auto names = RTE::C_PluginFactory::GetInstance().GetListOfPluginTypes(category);
    return std::find(names.begin(), names.end(), std::string(name)) != names.end();
}

int Check(bool condition, const char* what)
{
    std::printf("%s=%s\n", what, condition ? "yes" : "no");
    return condition ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <set library>\n", argv[0]);
        return 2;
    }
    int failures = Check(!Service::FeatureFlags::instance().isFlagRegistered(Flag), "noFlagBeforeLoad");
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::printf("error=%s\n", dlerror());
        return 1;
    }
    failures += Check(Service::FeatureFlags::instance().isFlagRegistered(Flag), "flagAfterLoad");
    failures += Check(HasReader("Cohort.Recording.TraceReader", "TraceReaderV1"), "traceReaderAfterLoad");
    dlclose(library);
    failures += Check(!Service::FeatureFlags::instance().isFlagRegistered(Flag), "noFlagAfterUnload");
    failures += Check(!HasReader("Cohort.Recording.TraceReader", "TraceReaderV1"), "noTraceReaderAfterUnload");
    return failures == 0 ? 0 : 1;
}
