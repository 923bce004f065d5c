// libFuzzer target: every input is read as a settings document, and each of its children as
// every geometry value; what was read is written again. A child that the settings tree refuses
// (an indexed entry where a plain key is read) throws its storage error.
#include "Keel/BoundingBoxT.h"
#include "Keel/Euclidean.h"
#include "Keel/Exception.h"
#include "Keel/Rectangle4T.h"
#include "Keel/SettingsStringBasedDocument.h"
#include "Keel/Size2T.h"

#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

template <class T>
void ReadAndWrite(const Storage::Settings& node)
{
    T value;
    try {
        value.DeserializeFrom(node);
    } catch (const RTE::Exception&) {
        return;
    }
    Storage::SettingsStringBasedDocument copy;
    value.SerializeTo(*copy.CreateNode(QStringLiteral("Value")));
}

void ReadEveryType(const Storage::Settings& node)
{
    ReadAndWrite<Math::Point2T<unsigned char>>(node);
    ReadAndWrite<Math::Point3T<float>>(node);
    ReadAndWrite<Math::Point4T<int>>(node);
    ReadAndWrite<Math::Vector2T<short>>(node);
    ReadAndWrite<Math::Vector3T<double>>(node);
    ReadAndWrite<Math::Size2T<unsigned long long>>(node);
    ReadAndWrite<Math::Size4T<float>>(node);
    ReadAndWrite<Math::Rectangle2T<int>>(node);
    ReadAndWrite<Math::Rectangle3T<unsigned int>>(node);
    ReadAndWrite<Math::Rectangle4T<double>>(node);
    ReadAndWrite<Math::BoundingBoxT<int>>(node);
    ReadAndWrite<Math::BoundingBoxT<double>>(node);
    ReadAndWrite<Math::RotationMatrix3>(node);
    ReadAndWrite<Math::Euclidean>(node);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const Storage::SettingsStringBasedDocument document(text);
    ReadEveryType(document);
    for (const QString& name : document.GetChildrenNames()) {
        try {
            if (!document.IsCollection(name))
                ReadEveryType(*document.GetNode(name));
        } catch (const RTE::Exception&) {
        }
    }
    return 0;
}
