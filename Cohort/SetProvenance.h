#pragma once

// Where a buffer or data object handed out by a set came from, kept in string attributes of
// its global attribute set: the set and element it was loaded from ("LoadSet", "LoadSetIndex",
// "LoadSetType"), the set and element it was computed from ("SourceSet", "SourceSetIndex") and
// the multi-set element presented as a single set. Indices are zero-based here and one-based in
// the attributes. None of the functions throws on missing attributes or sets.

#include "Cohort/I_Set.h"
#include "Cohort/SetFileDesc.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace BufferApi {
class I_Buffer;
}

namespace DataObjects {
class Attributes;
class ImageBufferVariant;
class Variant;
class VectorBuffer;
} // namespace DataObjects

namespace SetApi {

void AssignCurrentSetAttributes(DataObjects::Attributes& attributes, const QString& setPath, unsigned int index,
                                const QString& setTypeIdentifier);
void AssignCurrentSetAttributes(BufferApi::I_Buffer& buffer, const QString& setPath, unsigned int index,
                                const QString& setTypeIdentifier);
void AssignSourceSetAttributes(DataObjects::Attributes& attributes, const SetFileDesc& source);
void AssignSourceSetAttributes(BufferApi::I_Buffer& buffer, const SetFileDesc& source);
// Image, vector and RGB image buffers; any other object is left alone.
void AssignSourceSetAttributes(DataObjects::Variant& object, const SetFileDesc& source);
void AssignMultiSetAsSingleSetAttributes(DataObjects::Attributes& attributes, const SetFileDesc& multiSet);
void AssignMultiSetAsSingleSetAttributes(BufferApi::I_Buffer& buffer, const SetFileDesc& multiSet);

// The set element the object was loaded from: "LoadSet" when that set exists, else the folder
// and number of the "LoadFile" buffer file, else (empty path, 0).
SetFileDesc GetSetFileDesc(const DataObjects::Attributes& attributes);
SetFileDesc GetSetFileDesc(const DataObjects::ImageBufferVariant& buffer);
SetFileDesc GetSetFileDesc(const DataObjects::VectorBuffer& buffer);

// The folder part of the buffer's "LoadFile": the text before its last "/" or "\".
QString GetCurrentSet(const BufferApi::I_Buffer& buffer);
// The opened set of "LoadFile" (preferred) or "LoadSet"; empty when no set is there.
std::shared_ptr<I_Set> getCurrentSet(const DataObjects::Attributes& attributes);

// Walks the chain of source sets from the element (setPath, index) to the first set that has
// any bit of the wanted type; the starting set is never the answer. No answer when the chain
// breaks, fails or comes back to a set already passed.
std::optional<SetFileDesc> GetSourceFile(const QString& setPath, unsigned int index, I_Set::E_SetType wantedType);
std::optional<SetFileDesc> DetectSourceFile(const QString& bufferFilePath, I_Set::E_SetType wantedType);

// The image source of an object.
SetFileDesc GetSourceSet(const DataObjects::Attributes& attributes);
SetFileDesc GetSourceSet(const DataObjects::ImageBufferVariant& buffer);
SetFileDesc GetSourceSet(const DataObjects::VectorBuffer& buffer);

// The first source set up the chain with all bits of the wanted type; a null set when none.
std::shared_ptr<I_Set> GetSourceSet(const I_Set& set, I_Set::E_SetType wantedType);
// The set's source set, opened, whatever it holds.
std::shared_ptr<I_Set> GetSourceSet(std::shared_ptr<I_Set> set);
// The set of GetSourceFile(set path, 1, wanted type); empty when there is none.
std::shared_ptr<I_Set> GetSourceSet(std::shared_ptr<I_Set> set, I_Set::E_SetType wantedType);
// The set itself when it holds images or a recording, else its image or recording source.
std::shared_ptr<I_Set> getImageSourceSet(const I_Set& set);
// The source set path of the set there; of no set, the path itself made absolute.
QString GetSourceSetPath(const QString& path);

// "SET_TYPE_ID_IMAGE", "SET_TYPE_ID_RECORDING".
const QStringList& getImageLikeSetTypes();
bool isImageLikeSetType(const QString& identifier);

} // namespace SetApi
