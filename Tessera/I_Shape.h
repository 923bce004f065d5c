#pragma once

#include <QString>

namespace DataObjects {

// An overlay shape as the host sees it: a named drawing figure that knows its kind.
class I_Shape
{
public:
    I_Shape() = default;
    I_Shape(const I_Shape&) = default;
    I_Shape& operator=(const I_Shape&) = default;
    virtual ~I_Shape();

    virtual QString GetTypeId() const = 0;
    virtual QString GetName() const = 0;
    virtual void SetName(const QString& name) = 0;
    virtual bool operator==(const I_Shape& other) const = 0;
    virtual bool operator!=(const I_Shape& other) const = 0;
};

} // namespace DataObjects
