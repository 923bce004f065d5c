#pragma once

#include "Keel/I_AttributesSink.h"

namespace DataObjects {

class Attributes;

// Stores what an attribute producer writes as attributes of a data object's set, and
// replays a set into any other sink. Names cross as UTF-8, as buffer attribute names do.
class DataObjectAttributeSink : public RTE::I_AttributesSink
{
public:
    explicit DataObjectAttributeSink(Attributes& target);
    ~DataObjectAttributeSink() override;

    void Add(const QString& name, const QString& value) override;
    void AddArray(const QString& name, unsigned long long count, const double* values) override;
    void AddArray(const QString& name, unsigned long long count, const float* values) override;
    void AddArray(const QString& name, unsigned long long count, const int* values) override;
    void AddArray(const QString& name, unsigned long long count, const unsigned short* values) override;

    // Every text, number and non-empty list of the set, in name order; numbers go as text.
    void copyTo(RTE::I_AttributesSink* attributesSink) const;

private:
    Attributes& m_target;
};

} // namespace DataObjects
