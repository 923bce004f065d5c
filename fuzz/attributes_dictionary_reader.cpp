// libFuzzer target: every input is an attribute dictionary file, read into the dictionary and
// queried for every entry, level and group it yields.
#include "Tessera/AttributesDictionary.h"

#include "Keel/Exception.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

// Settings folders of the process in a scratch folder, before anything resolves them.
QTemporaryDir& scratch()
{
    static QTemporaryDir folder;
    static const bool prepared = [] {
        for (const char* name : {"APPDATA", "ALLUSERSPROFILE", "PUBLIC", "HOME"})
            qputenv(name, folder.path().toUtf8());
        return true;
    }();
    (void)prepared;
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = scratch().path() + QStringLiteral("/Attributes.xml");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    DataObjects::AttributesDictionary& dictionary = DataObjects::AttributesDictionary::getInstance();
    try {
        dictionary.reset(path);
    } catch (const RTE::FileIOError&) {
        return 0;
    }
    for (const RTE::HierarchyPath& level : dictionary.getLevels()) {
        if (dictionary.getSortingIndex(level) == std::numeric_limits<unsigned int>::max())
            std::abort();
        dictionary.getDeviceDataName(level);
        dictionary.getAllAttributesBelowLevel(level);
    }
    for (const DataObjects::AttributeDescriptor& entry : dictionary) {
        const DataObjects::AttributeDescriptor found = dictionary.getAttribute(entry.name, entry.scope);
        if (entry.active && !found.active)
            std::abort();
        found.getFormattedValue(entry.tip);
        dictionary.getLabelFromIdentifier(entry.name);
        dictionary.getIdentifierFromLabel(entry.label);
    }
    dictionary.setProjectTypeIdentifier(QStringLiteral("piv"));
    return 0;
}
