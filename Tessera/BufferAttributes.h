#pragma once

#include "Tessera/Attributes.h"

#include "Stratum/DataType.h"

namespace BufferApi {
class I_AttributeBase;
class I_AttributePlane;
class I_Buffer;
class I_Frame;
class I_PlaneBase;
} // namespace BufferApi

namespace DataObjects {

// A live attribute set over the global attributes of a buffer or the attributes of one
// frame. It owns nothing: every call reads or changes the target's attribute objects.
// Scalars are stored as text attributes, lists as one-row plane attributes; the target
// must outlive the view and its copies.
class BufferAttributes : public Attributes
{
public:
    explicit BufferAttributes(BufferApi::I_Buffer& buffer);
    explicit BufferAttributes(BufferApi::I_Frame& frame);
    BufferAttributes(const BufferAttributes& other);
    // Replaces this target's attributes by the other's, then views the other's target.
    BufferAttributes& operator=(const BufferAttributes& other);
    ~BufferAttributes() override;

    void setAttribute(const Attribute& attribute) override;
    AttributeValue attributeValue(const std::string& name) const override;
    Attribute attribute(const std::string& name) const override;
    // Removes the target's attribute of exactly that name (or the "*" pattern), then its
    // "name." children; a buffer view takes the children from every frame as well.
    void remove(const std::string& name) override;
    bool contains(const std::string& name) const override;
    void clear() override;
    std::unique_ptr<Attributes> clone() const override;
    bool isEmpty() const override;
    std::vector<Attribute> toStdVector() const override;

protected:
    void setAV(const std::string& name, const AttributeValue& value) override;

private:
    BufferApi::I_AttributeBase* FindAttribute(const std::string& name) const;
    BufferApi::I_AttributeBase* CreateAttribute(const std::string& name, AttributeValue::Type kind) const;
    void AssignAttribute(BufferApi::I_AttributeBase& attribute, const AttributeValue& value) const;
    void AssignList(BufferApi::I_AttributePlane& attribute, const AttributeValue& value) const;
    BufferApi::I_PlaneBase* CreatePlane(BufferApi::I_AttributePlane& attribute, BufferApi::E_DataType type,
                                        unsigned long long width) const;
    void RemoveExactly(const std::string& name) const;
    bool SameTarget(const BufferAttributes& other) const;

    BufferApi::I_Buffer* m_buffer = nullptr;
    BufferApi::I_Frame* m_frame = nullptr;
};

} // namespace DataObjects
