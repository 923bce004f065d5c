// Load and unload steps of the utility library; linked last so that every
// constant of the library exists before these run.
#include "Trellis/Locale.h"
#include "Trellis/Path.h"

#include <QCoreApplication>

namespace {

struct TrellisStartup
{
    TrellisStartup()
    {
        Mv::Private::registerPathMetaTypes();
        Mv::initLocale();
        // Qt sets the runtime library's locale from the environment when the
        // application object is made on Unix; fix the numbers again right after.
        qAddPreRoutine(Mv::initLocale);
    }

    ~TrellisStartup() { Mv::Private::unregisterPathConversions(); }
};

const TrellisStartup startup;

} // namespace
