/*
 * Hands named attributes to an implementation that decides what becomes of them: text through one
 * operation, number arrays through an overload per element type.
 */
#pragma once

#include <QString>

namespace RTE {

// Receives named attribute values, one text or one array at a time.
class I_AttributesSink
{
public:
    I_AttributesSink() = default;
    I_AttributesSink(const I_AttributesSink&) = default;
    I_AttributesSink& operator=(const I_AttributesSink&) = default;
    virtual ~I_AttributesSink() = default;

    virtual void Add(const QString& name, const QString& value) = 0;
    // The pointer's type picks the overload, so an implementation receives the elements
    // unconverted.
    virtual void AddArray(const QString& name, unsigned long long count, const double* values) = 0;
    virtual void AddArray(const QString& name, unsigned long long count, const float* values) = 0;
    virtual void AddArray(const QString& name, unsigned long long count, const int* values) = 0;
    virtual void AddArray(const QString& name, unsigned long long count, const unsigned short* values) = 0;
};

} // namespace RTE
