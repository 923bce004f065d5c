// libFuzzer target: every input is read as a settings document whose children are stored shape
// collections. What was read is written again and read back: the second writing must give the
// same text as the first, so no stored value is lost or changed on the way.
#include "fuzz_support.h"

#include "Tessera/Shapes.h"

#include "Keel/Exception.h"
#include "Keel/SettingsStringBasedDocument.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using FuzzSupport::Require;

QString Written(const DataObjects::Shapes& shapes)
{
    Storage::SettingsStringBasedDocument document;
    shapes.SerializeTo(*document.CreateNode(QStringLiteral("Shapes")));
    return document.GetContent();
}

void ReadAndWrite(const Storage::Settings& node)
{
    DataObjects::Shapes read;
    read.DeserializeFrom(node);
    const QString first = Written(read);
    const Storage::SettingsStringBasedDocument written(first);
    DataObjects::Shapes again;
    again.DeserializeFrom(*written.GetNode(QStringLiteral("Shapes")));
    Require(again.GetSize() == read.GetSize());
    Require(Written(again) == first);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const Storage::SettingsStringBasedDocument document(text);
    for (const QString& name : document.GetChildrenNames()) {
        try {
            if (!document.IsCollection(name))
                ReadAndWrite(*document.GetNode(name));
        } catch (const RTE::Exception&) {
        }
    }
    return 0;
}
