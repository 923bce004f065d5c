#pragma once

#include "Keel/SettingsStringBasedDocument.h"

#include <QString>

#include <gtest/gtest.h>

#include <locale>
#include <sstream>
#include <string>

namespace GeometryTest {

inline QString q(const char* text)
{
    return QString::fromUtf8(text);
}

// Writes the value under "V", reloads the document from its text and reads "V" back into start.
template <class T>
T roundTrip(const T& value, const T& start = T())
{
    Storage::SettingsStringBasedDocument doc;
    doc.Set(q("V"), value);
    Storage::SettingsStringBasedDocument reloaded(doc.GetContent());
    T read = start;
    read.DeserializeFrom(*reloaded.GetNode(q("V")));
    EXPECT_FALSE(reloaded.HasReports());
    return read;
}

// The settings form of the value, written under "V".
template <class T>
QString written(const T& value)
{
    Storage::SettingsStringBasedDocument doc;
    doc.Set(q("V"), value);
    return doc.GetNode(q("V"))->ToString();
}

// Reads the node "V" of a document text into start; reports whether the document has reports.
template <class T>
T readNode(const char* xml, T start, bool* reported = nullptr)
{
    Storage::SettingsStringBasedDocument doc(q(xml));
    start.DeserializeFrom(*doc.GetNode(q("V")));
    if (reported)
        *reported = doc.HasReports();
    return start;
}

// The text that operator<< writes, in a stream with the classic locale.
template <class T>
std::string text(const T& value)
{
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    stream << value;
    return stream.str();
}

} // namespace GeometryTest
