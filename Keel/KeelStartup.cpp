// Load and unload steps of the foundation library; linked last so that every
// constant of the library exists before these run.
#include "Keel/TimeSpan.h"
#include "Keel/XmlSettingsFormat.h"

namespace {

struct KeelStartup
{
    KeelStartup()
    {
        qRegisterMetaType<RTE::TimeSpan>();
        RTE::XmlSettingsFormat();
    }
};

const KeelStartup startup;

} // namespace
