// Asks the loaded foundation library on behalf of the load harness, which links nothing of it.
#include "Keel/AccelerationUnits.h"
#include "Keel/AngleUnits.h"
#include "Keel/ArbitraryUnits.h"
#include "Keel/I_Compression.h"
#include "Keel/LibraryManager.h"
#include "Keel/Locations.h"
#include "Keel/PluginFactory.h"
#include "Keel/VersionInfo.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>

#include <cstring>

namespace {

int copyOut(const QByteArray& text, char* out, int capacity)
{
    if (capacity <= text.size())
        return -1;
    std::memcpy(out, text.constData(), std::size_t(text.size()) + 1);
    return int(text.size());
}

std::unique_ptr<RTE::I_Plugin> createNothing(RTE::I_CreationContext*)
{
    return {};
}

} // namespace

extern "C" {

int keel_probe_title(char* out, int capacity)
{
    return copyOut(VersionInfo::getTitle().toUtf8(), out, capacity);
}

int keel_probe_temporary_folder(char* out, int capacity)
{
    return copyOut(QFile::encodeName(RTE::Locations::getTemporaryPath()), out, capacity);
}

// The first constants that the library builds: the acceleration, angle and arbitrary unit sets.
int keel_probe_unit_constants(char* out, int capacity)
{
    const QStringList constants = {RTE::AccelerationUnits::TypeIdentifier, RTE::AccelerationUnits::MeterPerSecond2,
                                   RTE::AngleUnits::TypeIdentifier, RTE::AngleUnits::Degree,
                                   RTE::ArbitraryUnits::TypeIdentifier};
    return copyOut(constants.join(QLatin1Char(',')).toUtf8(), out, capacity);
}

int keel_probe_codec_count()
{
    return int(RTE::C_PluginFactory::GetInstance().GetListOfPluginTypes(RTE::I_Compression::Category).size());
}

// The probe plug-in library's registration: a seventh codec, while the library manager loads it.
int keel_probe_register_codec(const char* name)
{
    return RTE::C_PluginFactory::GetInstance().RegisterPlugin(RTE::I_Compression::Category, name,
                                                              "codec of the probe plug-in library", &createNothing)
               ? 1
               : 0;
}

// The library manager's result of loading the plug-in library at the path.
int keel_probe_load_plugin(const char* path)
{
    return int(RTE::LibraryManager::instance().loadPluginLibrary(QFile::decodeName(path)));
}

} // extern "C"
