// libFuzzer target: every input is an INI file, read and asked for each of its sections.
#include "Keel/IniConfigReader.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir folder;
    const QString path = folder.path() + "/config.ini";
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    const RTE::IniConfigReader reader(path);
    for (const QString& section : reader.getSections()) {
        if (!reader.hasSection(section))
            __builtin_trap();
        (void)reader.getKeyValuesOfSection(section).size();
    }
    return 0;
}
