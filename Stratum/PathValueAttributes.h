#pragma once

#include <QString>

#include <map>
#include <string>

namespace BufferApi {

class I_Buffer;

// Every name=value part of a path (as in a folder Run_speed=5.2_T=300) as attribute name
// "ExpPathValue_" + name and value, ordered by name; a later pair of a name wins.
std::map<std::string, QString> CreateAttributesFromPathValues(QString path, bool removeExtension);
// Stores those pairs as text attributes of the buffer; the number stored, 0 for a null
// buffer or a path shorter than two characters.
int CreateAttributesFromPathValues(I_Buffer* buffer, QString path, bool removeExtension);

namespace SystemAttributes {

// Stores every active system attribute of the process as a text attribute of the buffer.
void ApplyToBuffer(I_Buffer& buffer);

} // namespace SystemAttributes

} // namespace BufferApi
