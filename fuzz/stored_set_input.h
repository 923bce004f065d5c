#pragma once

// What the fuzz targets of the stored sets share: a set folder made from the input, the files
// named by PlotSetFixtures::FuzzInput's scheme (a byte naming the file, its u32 length, its bytes).

#include "fuzz_support.h"
#include "PlotSetFixtures.h"

#include <QByteArray>
#include <QDir>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace StoredSetInput {

// The set path of a folder emptied for every input, with its ".set" file of the identifier and
// the files of the input in its folder.
inline QString MakeSet(const std::uint8_t* data, std::size_t size, const QByteArray& identifier,
                       const std::vector<QString>& names)
{
    const QString path = FuzzSupport::EmptyInputFolder(QStringLiteral("set"));
    QDir().mkpath(path);
    FuzzSupport::Save(path + QStringLiteral(".set"), PlotSetFixtures::SetFile(path, identifier));
    FuzzSupport::SaveNamedFiles(path, data, size, names);
    return path;
}

// Entries asked for per input: enough to pass every kind of record, few enough to stay quick.
constexpr unsigned int MaxLoads = 16;

} // namespace StoredSetInput
