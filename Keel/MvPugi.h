#pragma once

#include <QString>

#include <cstddef>

#include <pugixml.hpp>

// pugixml documents read from and written to files, with texts as UTF-8.
namespace MvPugi {

// How deep elements may nest (the document element is the first level). Every reader of XML here
// refuses deeper documents, and no deeper one is saved: the written form indents each line by one
// tab per level, so deeper nesting would cost far more than the document holds.
inline constexpr int maximumNesting = 256;

// The status of a load refused for its nesting; pugixml has none of its own and never gives this
// one for a document that it read.
inline constexpr pugi::xml_parse_status status_too_deep = pugi::status_internal_error;

// Whether elements below the node (a document, say) nest deeper than maximumNesting.
bool nestsTooDeep(const pugi::xml_node& node);

// pugixml's load of the bytes; a document that nests too deep is emptied and answers status_too_deep.
pugi::xml_parse_result loadBuffer(pugi::xml_document& doc, const void* data, std::size_t size,
                                  unsigned int options = pugi::parse_default,
                                  pugi::xml_encoding encoding = pugi::encoding_auto);
// The same for a zero-terminated UTF-8 text, which ends at its first zero.
pugi::xml_parse_result loadString(pugi::xml_document& doc, const char* text);

// What went wrong in a load, for messages: pugixml's description, or the nesting refused.
QString describe(const pugi::xml_parse_result& result);

// The attribute's value; empty when the node has no such attribute.
QString attributeAsQString(const pugi::xml_node& node, const char* name);

// Loads the whole file; a file that cannot be opened or read gives a failed result.
pugi::xml_parse_result loadFromFile(pugi::xml_document& doc, const QString& path);

// Writes beside the path and renames over it; false when anything failed, the old file then stays.
// A document that nests too deep is refused before anything is written.
bool saveToFile(const pugi::xml_document& doc, const QString& path);
// The same; opened tells whether the file was opened for writing at all.
bool saveToFile(const pugi::xml_document& doc, const QString& path, bool& opened);

} // namespace MvPugi
