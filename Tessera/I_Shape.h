#pragma once

#include <QString>

#include <concepts>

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

// Two shapes of any kinds compare with the left one's operators. C++20 also tries each member
// operator== with the operands reversed, which ties with the plain call whenever the two kinds
// differ; these exact matches outrank both.
template <class Left, class Right>
    requires std::derived_from<Left, I_Shape> && std::derived_from<Right, I_Shape>
bool operator==(const Left& left, const Right& right)
{
    return static_cast<const I_Shape&>(left).operator==(right);
}

template <class Left, class Right>
    requires std::derived_from<Left, I_Shape> && std::derived_from<Right, I_Shape>
bool operator!=(const Left& left, const Right& right)
{
    return static_cast<const I_Shape&>(left).operator!=(right);
}

} // namespace DataObjects
