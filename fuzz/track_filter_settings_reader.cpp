// libFuzzer target: every input is read as a settings document whose children are track-filter
// settings. What was read is written again and read back; the two settings must agree, and the
// scales of the setting's quantity are asked for on a small field.
#include "fuzz_support.h"

#include "Tessera/ParticleField.h"
#include "Tessera/TrackFilter.h"

#include "Keel/Exception.h"
#include "Keel/SettingsStringBasedDocument.h"

#include <QString>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

namespace {

using FuzzSupport::Require;

using DataObjects::TrackFilter::Parameter;

void ReadAndWrite(const Storage::Settings& entry, const DataObjects::ParticleField& field)
{
    Parameter read;
    read.DeserializeFrom(entry);
    Storage::SettingsStringBasedDocument copy;
    read.SerializeTo(*copy.CreateNode(QStringLiteral("Filter")));
    Parameter again;
    again.DeserializeFrom(*copy.GetNode(QStringLiteral("Filter")));
    Require(again == read || std::isnan(read.rangeLower()) || std::isnan(read.rangeUpper()));
    Require(again.scalarFieldName() == read.scalarFieldName() && again.unit() == read.unit());
    read.test(read.rangeLower());
    read.filterTypMatchParticleField(field);
    try {
        read.getLinearScalesForType(field);
    } catch (const std::bad_optional_access&) {
        Require(!DataObjects::TrackFilter::label(read.type()).has_value());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const DataObjects::ParticleField field(1, 2, 1);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const Storage::SettingsStringBasedDocument document(text);
    for (const QString& name : document.GetChildrenNames()) {
        try {
            if (!document.IsCollection(name))
                ReadAndWrite(*document.GetNode(name), field);
        } catch (const RTE::Exception&) {
        }
    }
    return 0;
}
