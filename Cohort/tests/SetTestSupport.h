#pragma once

// A set over attributes held in memory, for the behaviour that the set base and the set tools
// build on the virtual operations of a kind.

#include "Cohort/C_SetBase.h"

#include "Keel/Exception.h"
#include "Tessera/AttributesContainer.h"
#include "Tessera/GlobalAndFrameAttributes.h"

#include <QString>

#include <map>
#include <vector>

namespace SetTest {

class MemorySet : public SetApi::C_SetBase
{
public:
    explicit MemorySet(std::vector<DataObjects::GlobalAndFrameAttributes> elements = {},
                       QString path = QStringLiteral("/sets/memory"))
        : elements(std::move(elements)), path(std::move(path))
    {
    }

    QString GetPath() const override { return path; }
    QString GetTitle() const override { return QStringLiteral("memory"); }
    bool IsOpen() const override { return true; }
    void Close() override {}
    bool isEmpty() const override { return elements.empty(); }
    unsigned int getSize() const override { return static_cast<unsigned int>(elements.size()); }
    DataObjects::GlobalAndFrameAttributes GetAttributes(unsigned int index) const override
    {
        ++reads[index];
        if (index >= elements.size())
            RTE_THROW(RTE::VerificationFailed, QStringLiteral("No element %1").arg(index));
        return elements[index];
    }

    using C_SetBase::hasDevDataTraces;
    using C_SetBase::loadTracesFromDevData;
    using C_SetBase::notifyDataOrSizeChanged;
    using C_SetBase::notifyStoreBuffer;

    std::vector<DataObjects::GlobalAndFrameAttributes> elements;
    QString path;
    mutable std::map<unsigned int, int> reads;
};

// An element whose first frame holds the attributes.
inline DataObjects::GlobalAndFrameAttributes Element(const DataObjects::AttributesContainer& frame)
{
    DataObjects::GlobalAndFrameAttributes element;
    element.frames.push_back(frame);
    return element;
}

} // namespace SetTest
