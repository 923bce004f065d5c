#pragma once

#include <QString>

#include <pugixml.hpp>

// pugixml documents read from and written to files, with texts as UTF-8.
namespace MvPugi {

// The attribute's value; empty when the node has no such attribute.
QString attributeAsQString(const pugi::xml_node& node, const char* name);

// Loads the whole file; a file that cannot be opened or read gives a failed result.
pugi::xml_parse_result loadFromFile(pugi::xml_document& doc, const QString& path);

// Writes beside the path and renames over it; false when anything failed, the old file then stays.
bool saveToFile(const pugi::xml_document& doc, const QString& path);
// The same; opened tells whether the file could be opened for writing at all.
bool saveToFile(const pugi::xml_document& doc, const QString& path, bool& opened);

} // namespace MvPugi
