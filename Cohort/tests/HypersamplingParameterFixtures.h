#pragma once

// Older hypersampling parameter files: a serialised parameter tree in XML whose objects carry
// ids and whose pointers name them, with the computation method as a choice among entries and
// the viewing resolution as a plain value.

#include <QByteArray>

#include <utility>
#include <vector>

namespace HypersamplingParameterFixtures {

struct Entry
{
    QByteArray id;
    QByteArray value;
};

inline QByteArray MethodBlock(const std::vector<Entry>& entries, const QByteArray& currentReference,
                              const QByteArray& name = "ComputationMethod")
{
    QByteArray xml = "<item><m_Name>" + name + "</m_Name><m_Entries>";
    for (const Entry& entry : entries)
        xml += "<px object_id=\"" + entry.id + "\"><m_Label>Method " + entry.id + "</m_Label><m_nValue>" +
               entry.value + "</m_nValue></px>";
    xml += "</m_Entries><m_CurrentEntry><px object_id_reference=\"" + currentReference +
           "\"/></m_CurrentEntry></item>";
    return xml;
}

inline QByteArray ResolutionBlock(const QByteArray& value)
{
    return "<item><m_Name>ViewingResolution</m_Name><m_Unit>deg</m_Unit><m_Value>" + value + "</m_Value></item>";
}

inline QByteArray Document(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<parameters version=\"9\"><tree class_id=\"0\">" +
           body + "</tree></parameters>\n";
}

// The method, two entries A (0) and B (3) with B chosen, then the resolution 0.5.
inline QByteArray Typical()
{
    return Document(MethodBlock({{"A", "0"}, {"B", "3"}}, "B") + ResolutionBlock("0.5"));
}

} // namespace HypersamplingParameterFixtures
