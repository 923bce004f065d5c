#pragma once

#include "Tessera/ScalarFields.h"

#include <memory>

namespace BufferApi {
class I_Frame;
}

namespace DataObjects {

// A view over plane z of the frame's typed scalars; the frame must outlive it and every
// field taken from it.
std::unique_ptr<ScalarFields> GetScalarFields(BufferApi::I_Frame& frame, unsigned int z);

namespace Private {

// The scalar fields of plane z of a buffer frame: the field N is the frame's component
// "TS:" followed by N in Latin-1. The frame is authoritative: every reading operation
// but iteration asks it afresh, and every change goes into it at once. The view's own
// name table serves iteration, which is refused once the frame has been changed past
// the view. Fields taken from the view refer to the frame's planes and components and
// stay valid only while those exist unchanged. Removing or replacing a typed scalar is
// refused on a frame of more than one plane, since a component spans every plane.
class ScalarFieldsOnFrame : public ScalarFields
{
public:
    ScalarFieldsOnFrame(BufferApi::I_Frame& frame, unsigned int z);
    ScalarFieldsOnFrame(const ScalarFieldsOnFrame&) = delete;
    ~ScalarFieldsOnFrame() override;

    // Makes the frame's typed scalars equal to the source's fields on plane z.
    ScalarFields& operator=(const ScalarFields& source) override;
    ScalarFieldsOnFrame& operator=(const ScalarFieldsOnFrame& source);

    unsigned int size() const override;
    bool empty() const override;
    std::shared_ptr<ScalarFieldVariant> operator[](const QString& name) override;
    std::shared_ptr<const ScalarFieldVariant> operator[](const QString& name) const override;
    ScalarFieldMap::const_iterator begin() const override;
    ScalarFieldMap::iterator begin() override;
    ScalarFieldMap::const_iterator end() const override;
    ScalarFieldMap::iterator end() override;
    Math::Size2T<unsigned int> GetSizeOfScalarFields() const override;
    unsigned int GetCount() const override;
    bool Contains(const QString& name) const override;
    std::shared_ptr<ScalarFieldVariant> Get(const QString& name) override;
    std::shared_ptr<const ScalarFieldVariant> Get(const QString& name) const override;
    // Copies of the field given; the frame keeps no reference to it.
    std::shared_ptr<ScalarFieldVariant> Add(const QString& name, ScalarFieldVariant&& field) override;
    // The frame's memory is its own: a data pointer is refused.
    std::shared_ptr<ScalarFieldVariant> Add(BufferApi::E_DataType type, const QString& name, void* data) override;
    std::shared_ptr<ScalarFieldVariant> Add(const QString& name, std::unique_ptr<ScalarFieldVariant> field) override;
    std::shared_ptr<ScalarFieldVariant> Add(const QString& name, const ScalarFieldVariant& field) override;
    std::shared_ptr<ScalarField<float>> Add(const QString& name, float value) override;
    std::shared_ptr<ScalarField<float>> Add(const QString& name) override;
    void Set(const QString& name, const ScalarFieldVariant& source) override;
    // Renames the frame's component; a name the frame already has is refused.
    void Rename(const QString& oldName, const QString& newName) override;
    void Remove(const QString& name) override;
    void Clear() override;
    QList<QString> GetNames() const override;
    ScalarFieldMap GetMapping() const override;
    // A present field of the name must be of the type: a copy never retypes it.
    void VerifyAdd(const QString& name, BufferApi::E_DataType type,
                   const Math::Size2T<unsigned int>& size) const override;

protected:
    // Deep copies: the fields of the view point into components that clearing removes.
    ScalarFieldMap FieldsToMove() const override;
    // The other's fields go into the frame as synchronising puts them there; every refusal
    // of the synchronisation and of clearing the other comes before anything changes.
    void MoveIn(ScalarFields& other) override;

private:
    void ThrowOnIntegrityCheckFailure() const;
    // The refusals of synchronising from the source, before anything changes.
    void VerifySynchronisable(const ScalarFields& source) const;
    // The names that synchronising from the source removes.
    QList<QString> Removals(const ScalarFields& source) const;
    // The typed scalar of T under the name with every value set to fill.
    template <class T>
    std::shared_ptr<ScalarFieldVariant> AddTyped(const QString& name, T fill);
    std::shared_ptr<ScalarFieldVariant> AddCopy(const QString& name, const ScalarFieldVariant& field);

    BufferApi::I_Frame* m_frame;
    unsigned int m_z;
};

} // namespace Private

} // namespace DataObjects
