// libFuzzer target: every input is a plug-in configuration file, read and listed entry by entry.
#include "Keel/Exception.h"
#include "Keel/PluginConfiguration.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir folder;
    const QString path = folder.path() + "/plugins.xml";
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    try {
        const RTE::PluginConfiguration configuration(path);
        for (const RTE::PluginConfiguration::Plugin& plugin : configuration.plugins())
            (void)plugin.name.size();
    } catch (const RTE::Exception&) {
    }
    return 0;
}
