// Asks the loaded foundation library on behalf of the load harness, which links nothing of it.
#include "Keel/I_Compression.h"
#include "Keel/Locations.h"
#include "Keel/PluginFactory.h"
#include "Keel/VersionInfo.h"

#include <QByteArray>
#include <QFile>

#include <cstring>

namespace {

int copyOut(const QByteArray& text, char* out, int capacity)
{
    if (capacity <= text.size())
        return -1;
    std::memcpy(out, text.constData(), std::size_t(text.size()) + 1);
    return int(text.size());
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

int keel_probe_codec_count()
{
    return int(RTE::C_PluginFactory::GetInstance().GetListOfPluginTypes(RTE::I_Compression::Category).size());
}

} // extern "C"
