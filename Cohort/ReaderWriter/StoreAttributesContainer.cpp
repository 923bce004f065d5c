/*
 * Passes a container's attributes to a sink, choosing the sink call by the type of each value.
 * Names on the exclusion lists are dropped, four kinds of number list go out as arrays, and
 * scalars go out as text. A list of another kind ends the walk with an exception; the attributes
 * handled before it have reached the sink by then.
 */
#include "Cohort/ReaderWriter/StoreAttributesContainer.h"

#include "Keel/AttributeNames.h"
#include "Keel/Exception.h"
#include "Keel/SystemAttributes.h"
#include "Tessera/AttributesContainer.h"

#include <string>
#include <vector>

namespace SetApi::Private {

namespace {

// Compares whole names with regard to case, first against a fixed list and then against the table
// of system attributes, whose names are converted for the comparison.
bool IsLeftOut(const std::string& name)
{
    for (const Attr::Name* skipped : {&Attr::sourceFileExp, &Attr::sourceSet, &Attr::sourceSetIndex, &Attr::loadSet,
                                      &Attr::loadSetIndex, &Attr::loadSetType, &Attr::noRixVersion})
        if (name == static_cast<const std::string&>(*skipped))
            return true;
    for (const auto& entry : SystemAttributes::Get())
        if (name == entry.first.toStdString())
            return true;
    return false;
}

template <class T>
void StoreList(RTE::I_AttributesSink& sink, const QString& name, const DataObjects::AttributeValue& value)
{
    // The local vector keeps the elements alive during the sink's call. An empty list arrives with
    // length 0 and a pointer that may be null.
    const std::vector<T> list = value.value<std::vector<T>>();
    sink.AddArray(name, list.size(), list.data());
}

} // namespace

void storeAttributesContainerIntoAttributeSink(const DataObjects::AttributesContainer& attributes,
                                               RTE::I_AttributesSink& sink)
{
    using DataObjects::AttributeValue;
    for (const DataObjects::Attribute& attribute : attributes.toStdVector()) {
        if (IsLeftOut(attribute.name))
            continue;
        const QString name = QString::fromStdString(attribute.name);
        const AttributeValue& value = attribute.value;
        switch (value.GetType()) {
        case AttributeValue::UInt16List:
            StoreList<unsigned short>(sink, name, value);
            break;
        case AttributeValue::Int32List:
            StoreList<int>(sink, name, value);
            break;
        case AttributeValue::FloatList:
            StoreList<float>(sink, name, value);
            break;
        case AttributeValue::DoubleList:
            StoreList<double>(sink, name, value);
            break;
        default:
            // Scalars have no case of their own and come here too, so only a value that is neither
            // scalar nor one of the four lists throws.
            if (!value.IsScalar())
                RTE_THROW(RTE::Exception, QStringLiteral("Can't store attributes of type %1 yet").arg(value.GetType()));
            sink.Add(name, value.value<QString>());
        }
    }
}

} // namespace SetApi::Private
