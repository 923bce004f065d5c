// Load and unload steps of the foundation library; linked last so that every
// constant of the library exists before these run.
#include "Keel/TimeSpan.h"

namespace {

struct KeelStartup
{
    KeelStartup()
    {
        qRegisterMetaType<RTE::TimeSpan>();
    }
};

const KeelStartup startup;

} // namespace
