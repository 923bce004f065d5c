// Load and unload steps of the foundation library; linked last so that every
// constant of the library exists before these run.
#include "Keel/Locations.h"
#include "Keel/OperatingSystem/ThreadHandle.h"
#include "Keel/XmlSettingsFormat.h"

namespace {

struct KeelStartup
{
    KeelStartup()
    {
        RTE::XmlSettingsFormat();
        RTE::Locations::Private::load();
        RTE::ThreadHandle::Private::recordMainThread();
    }

    ~KeelStartup() { RTE::Locations::Private::unload(); }
};

const KeelStartup startup;

} // namespace
