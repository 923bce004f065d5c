#pragma once

#include "Stratum/DataType.h"
#include "Stratum/I_Attribute.h"

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace BufferApi {

class I_Buffer;
class I_Frame;

// The kind of an attribute as the accessors report it.
enum BufAttr_Type : std::int32_t
{
    BufAttr_None = 0,
    BufAttr_String = 1,
    BufAttr_Float = 2,
    BufAttr_Int = 3,
    BufAttr_Word = 4,
    BufAttr_Double = 5
};

// Works on the attributes of one buffer by name. A name ending in a decimal number addresses
// the attribute of that frame (see Attributes::GetFrameIndexAndName). The buffer must
// outlive the accessor.
class C_BufferAttributes
{
public:
    explicit C_BufferAttributes(I_Buffer* buffer);

    I_AttributeBase* Get(const std::string& name);
    const I_AttributeBase* Get(const std::string& name) const;
    // The text of a text attribute; empty for anything else.
    QString GetString(const std::string& name) const;
    bool SetString(const std::string& name, const QString& value);
    int GetArray(const std::string& name, std::uint32_t count, E_DataType type, void* destination);
    bool SetArray(const std::string& name, std::uint32_t count, E_DataType type, const void* source);
    BufAttr_Type GetType(const std::string& name);
    // The kind of the index-th listed attribute; BufAttr_None beyond the list.
    BufAttr_Type GetType(std::int64_t index);
    // Buffer attributes, then those of each frame with the frame index appended to the name.
    void GetList(std::vector<std::string>& names, std::vector<I_AttributeBase*>& attributes);
    bool GetN(std::int64_t index, std::string& name, QString& value);
    bool GetInfoN(std::int64_t index, std::string& name, std::uint32_t& count, BufAttr_Type& type);
    void* GetRawData(const std::string& name);
    // A name holding "*" removes every attribute of buffer and frames that begins with the
    // text before the first "*".
    void Remove(const std::string& name);
    void RemoveAll();
    bool Rename(const std::string& oldName, const std::string& newName);

private:
    I_Buffer* m_buffer;
};

// Works on the attributes of one frame by name, names taken as they stand.
class C_FrameAttributes
{
public:
    explicit C_FrameAttributes(I_Frame* frame);

    I_AttributeBase* Get(const std::string& name) const;
    QString GetString(const std::string& name) const;
    bool SetString(const std::string& name, const QString& value);
    int GetArray(const std::string& name, std::uint32_t count, E_DataType type, void* destination);
    bool SetArray(const std::string& name, std::uint32_t count, E_DataType type, const void* source);
    BufAttr_Type GetType(const std::string& name) const;
    void GetList(std::vector<std::string>& names, std::vector<I_AttributeBase*>& attributes) const;
    void* GetRawData(const std::string& name);
    void Remove(const std::string& name);
    void RemoveAll();

private:
    I_Frame* m_frame;
};

namespace Attributes {

// Splits a name into the frame index it addresses (-1: the buffer) and the name within;
// false when the name cannot address any attribute. A refused name leaves index -1 and
// the whole name.
bool GetFrameIndexAndName(const std::string& name, std::string& strippedName, int& frameIndex);
bool GetString(const I_AttributeBase* attribute, QString& value);
BufAttr_Type GetType(const I_AttributeBase* attribute);
// Copies up to count values, converted to type, into destination and returns how many
// there are; without a usable destination it only reports the count.
int GetArrayData(I_AttributeBase* attribute, std::uint32_t count, E_DataType type, void* destination);
void GetPlaneSize(const I_AttributeBase* attribute, std::uint32_t& width, std::uint32_t& height);
// Appends every attribute of the map except typed scalars, its name followed by suffix.
void GetList(const AttributeMap& attributes, const std::string& suffix, std::vector<std::string>& names,
             std::vector<I_AttributeBase*>& list);
bool Copy(const I_Buffer* source, I_Buffer* destination, bool global, bool frames, bool all);
bool Copy(const I_Buffer* source, unsigned sourceFrame, I_Buffer* destination, unsigned destinationFrame);

} // namespace Attributes

} // namespace BufferApi
