// libFuzzer target: every input is an INI file, read and asked for each of its sections. An
// input without "@" and without backslashes, which cannot name a binary object, is also read
// by Qt's settings store: the two must agree, else the run stops.
#include "Keel/IniConfigReader.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir folder;
    // A name of its own per input: the settings store keeps what it read of a file by its path.
    static unsigned long long count = 0;
    const QString path = folder.path() + QStringLiteral("/config%1.ini").arg(++count);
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
    const auto done = [&] {
        QFile::remove(path);
        return 0;
    };
    if (std::memchr(data, '@', size) || std::memchr(data, '\\', size))
        return done();
    QSettings store(path, QSettings::IniFormat);
    std::vector<QString> groups;
    for (const QString& group : store.childGroups()) {
        groups.push_back(group);
        store.beginGroup(group);
        std::map<QString, QString> pairs;
        for (const QString& key : store.childKeys())
            pairs[key] = key.isEmpty() ? QString() : store.value(key).toString();
        store.endGroup();
        if (reader.getKeyValuesOfSection(group) != pairs)
            __builtin_trap();
    }
    if (groups != reader.getSections())
        __builtin_trap();
    return done();
}
