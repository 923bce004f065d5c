#pragma once

#include "Tessera/ScalarFieldVariant.h"

#include "Keel/Size2T.h"
#include "Stratum/DataType.h"

#include <QList>
#include <QString>

#include <map>
#include <memory>

namespace DataObjects {

template <class T>
class ScalarField;

// Scalar fields by name, in QString order (UTF-16 code units: "B" before "a"). Copies
// share the field objects.
class ScalarFieldMap : public std::map<QString, std::shared_ptr<ScalarFieldVariant>>
{
public:
    using std::map<QString, std::shared_ptr<ScalarFieldVariant>>::map;

    // The slot of the name, made empty when the name is new; refuses an empty name.
    mapped_type& operator[](const QString& name);
};

// The named scalar fields of an image or vector field, all of one size fixed by the
// container. Every operation that reads or changes the set of fields is virtual, so that
// a view can keep its fields in a buffer frame.
class ScalarFields
{
public:
    explicit ScalarFields(const Math::Size2T<unsigned int>& size);
    ScalarFields(unsigned int width = 0, unsigned int height = 0);
    // Deep copies of the other's fields.
    ScalarFields(const ScalarFields& other);
    // Take the other's fields and size; the other is left empty, 0 x 0. A container that
    // keeps its fields elsewhere receives them there (see MoveIn).
    ScalarFields(ScalarFields&& other);
    ScalarFields& operator=(ScalarFields&& other);
    void MoveFrom(ScalarFields&& other);
    virtual ~ScalarFields();

    // Empties this container, takes the other's size and adds a deep copy of each of
    // the other's fields.
    virtual ScalarFields& operator=(const ScalarFields& other);
    void DeepCopyFrom(const ScalarFields& other);

    virtual unsigned int size() const;
    virtual bool empty() const;
    // The field of the name; std::out_of_range when there is none.
    virtual std::shared_ptr<ScalarFieldVariant> operator[](const QString& name);
    virtual std::shared_ptr<const ScalarFieldVariant> operator[](const QString& name) const;
    virtual ScalarFieldMap::const_iterator begin() const;
    virtual ScalarFieldMap::iterator begin();
    virtual ScalarFieldMap::const_iterator end() const;
    virtual ScalarFieldMap::iterator end();
    virtual Math::Size2T<unsigned int> GetSizeOfScalarFields() const;
    virtual unsigned int GetCount() const;
    virtual bool Contains(const QString& name) const;
    virtual std::shared_ptr<ScalarFieldVariant> Get(const QString& name);
    virtual std::shared_ptr<const ScalarFieldVariant> Get(const QString& name) const;
    // A new field of the container's size that takes the given field's data and scale;
    // nothing is taken when the field is refused.
    virtual std::shared_ptr<ScalarFieldVariant> Add(const QString& name, ScalarFieldVariant&& field);
    // A field of the type under the name: an existing one of that type receives data's
    // values (data is then freed) or zeros; otherwise a new one with a plain scale takes
    // data over (width x height elements allocated as a plane of the type allocates them)
    // or is zeroed. Refused calls take nothing.
    virtual std::shared_ptr<ScalarFieldVariant> Add(BufferApi::E_DataType type, const QString& name, void* data);
    virtual std::shared_ptr<ScalarFieldVariant> Add(const QString& name, std::unique_ptr<ScalarFieldVariant> field);
    // A deep copy of the field.
    virtual std::shared_ptr<ScalarFieldVariant> Add(const QString& name, const ScalarFieldVariant& field);
    // A float field with every value set to value.
    virtual std::shared_ptr<ScalarField<float>> Add(const QString& name, float value);
    // A float field with every value 0.
    virtual std::shared_ptr<ScalarField<float>> Add(const QString& name);
    // Values and scale of the source into the existing field of the name.
    virtual void Set(const QString& name, const ScalarFieldVariant& source);
    virtual void Rename(const QString& oldName, const QString& newName);
    virtual void Remove(const QString& name);
    virtual void Clear();
    virtual QList<QString> GetNames() const;
    virtual ScalarFieldMap GetMapping() const;
    // Refuses, as adding a field of the type and size under the name would be refused,
    // without changing anything.
    virtual void VerifyAdd(const QString& name, BufferApi::E_DataType type,
                           const Math::Size2T<unsigned int>& size) const;

    // The field of the name as a field of T; refused when it is of another pixel type.
    template <class T>
    std::shared_ptr<ScalarField<T>> Get(const QString& name);
    template <class T>
    std::shared_ptr<const ScalarField<T>> Get(const QString& name) const;

protected:
    // The name table, for containers that keep their fields elsewhere.
    ScalarFieldMap& Table() { return m_fields; }
    const ScalarFieldMap& Table() const { return m_fields; }
    // The fields that a move out of this container hands to the target, before the
    // container is cleared; they must not depend on what clearing removes.
    virtual ScalarFieldMap FieldsToMove() const;
    // The move of MoveFrom: takes the other's fields and size, then leaves it empty; a
    // refused clear of the other leaves both containers as they were.
    virtual void MoveIn(ScalarFields& other);

private:
    void VerifySize(const ScalarFieldVariant& field) const;
    void VerifySize(const Math::Size2T<unsigned int>& size) const;

    Math::Size2T<unsigned int> m_size;
    ScalarFieldMap m_fields;
};

} // namespace DataObjects
