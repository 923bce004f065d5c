#pragma once

#include <QString>

#include <memory>

namespace DataObjects {

struct GlobalAndFrameAttributes;

// Root of every data object that can stand alone in a set: it tells its kind,
// hands out all its attributes as one bundle and copies itself.
class Variant
{
public:
    Variant() = default;
    Variant(const Variant&) {}
    Variant& operator=(const Variant&) { return *this; }
    virtual ~Variant();

    virtual QString getTypeIdentifier() const = 0;
    virtual GlobalAndFrameAttributes getAllAttributes() const = 0;
    virtual std::unique_ptr<Variant> createCopy() const = 0;
};

} // namespace DataObjects
