// Load and unload steps of the foundation library; linked last so that every
// constant of the library exists before these run.
#include "Keel/XmlSettingsFormat.h"

namespace {

struct KeelStartup
{
    KeelStartup()
    {
        RTE::XmlSettingsFormat();
    }
};

const KeelStartup startup;

} // namespace
