// Load and unload steps of the utility library; linked last so that every
// constant of the library exists before these run.
#include "Trellis/Locale.h"
#include "Trellis/Path.h"

namespace {

struct TrellisStartup
{
    TrellisStartup()
    {
        Mv::Private::registerPathMetaTypes();
        Mv::initLocale();
    }

    ~TrellisStartup() { Mv::Private::unregisterPathConversions(); }
};

const TrellisStartup startup;

} // namespace
