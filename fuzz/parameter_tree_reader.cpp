// libFuzzer target: every input is read as a settings document holding parameter trees; the
// document itself and each of its children are read as a tree, and what was read is written again.
#include "Keel/Exception.h"
#include "Keel/Parameter/C_Tree.h"
#include "Keel/Parameter/ParameterStorage.h"
#include "Keel/SettingsStringBasedDocument.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

void ReadAndWrite(const Storage::Settings& entry)
{
    std::shared_ptr<RTE::Parameter::C_Tree> tree;
    try {
        Storage::DeserializeFrom(entry, tree);
        Storage::SettingsStringBasedDocument copy;
        Storage::SerializeTo(*copy.CreateNode(QStringLiteral("Tree")), tree);
    } catch (const RTE::Exception&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const Storage::SettingsStringBasedDocument document(text);
    ReadAndWrite(document);
    for (const QString& name : document.GetChildrenNames()) {
        try {
            if (!document.IsCollection(name))
                ReadAndWrite(*document.GetNode(name));
        } catch (const RTE::Exception&) {
        }
    }
    return 0;
}
