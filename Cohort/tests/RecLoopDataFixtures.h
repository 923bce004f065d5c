#pragma once

// Sub-set parameter files assembled byte by byte from the three layouts: the current one, the
// one with only a list of names and the older archive form. Shared by the tests and the seed
// writer of the fuzz corpus.

#include <QByteArray>

#include <vector>

namespace RecLoopDataFixtures {

struct Value
{
    QByteArray name;
    QByteArray label;
    QByteArray value;
    QByteArray unit;
};

struct SubSet
{
    QByteArray name;
    std::vector<Value> values;
};

struct Content
{
    QByteArray identifier = "Cycle";
    std::vector<Value> descriptions;
    std::vector<SubSet> subSets;
    QByteArray setsWithTraces;
    QByteArray maxSetSize;
    QByteArray totalElementCount;
};

inline QByteArray Count(const std::vector<SubSet>& subSets)
{
    return QByteArray::number(qulonglong(subSets.size()));
}

inline QByteArray CountElements(const Content& c)
{
    QByteArray bytes;
    if (!c.setsWithTraces.isEmpty())
        bytes += "\t<SetsWithTraces>" + c.setsWithTraces + "</SetsWithTraces>\n";
    if (!c.maxSetSize.isEmpty())
        bytes += "\t<MaxSetSize>" + c.maxSetSize + "</MaxSetSize>\n";
    if (!c.totalElementCount.isEmpty())
        bytes += "\t<TotalElementCount>" + c.totalElementCount + "</TotalElementCount>\n";
    return bytes;
}

// The current layout as the library writes it.
inline QByteArray Current(const Content& c)
{
    QByteArray bytes = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n<LoopData>\n";
    bytes += "\t<Identifier>" + c.identifier + "</Identifier>\n";
    if (c.subSets.empty()) {
        bytes += "\t<SetFiles size=\"0\" version=\"1\" />\n";
    } else {
        bytes += "\t<SetFiles size=\"" + Count(c.subSets) + "\" version=\"1\">\n";
        for (const SubSet& s : c.subSets)
            bytes += "\t\t<item>" + s.name + "</item>\n";
        bytes += "\t</SetFiles>\n";
    }
    if (c.descriptions.empty()) {
        bytes += "\t<ScanValues />\n";
    } else {
        bytes += "\t<ScanValues>\n";
        for (const Value& v : c.descriptions)
            bytes += "\t\t<ScanValue name=\"" + v.name + "\" label=\"" + v.label + "\" unit=\"" + v.unit + "\" />\n";
        bytes += "\t</ScanValues>\n";
    }
    if (c.subSets.empty()) {
        bytes += "\t<SubSets size=\"0\" version=\"1\" />\n";
    } else {
        bytes += "\t<SubSets size=\"" + Count(c.subSets) + "\" version=\"1\">\n";
        for (const SubSet& s : c.subSets) {
            if (s.values.empty()) {
                bytes += "\t\t<set name=\"" + s.name + "\" />\n";
                continue;
            }
            bytes += "\t\t<set name=\"" + s.name + "\">\n";
            for (const Value& v : s.values)
                bytes += "\t\t\t<ScanValue name=\"" + v.name + "\" value=\"" + v.value + "\" />\n";
            bytes += "\t\t</set>\n";
        }
        bytes += "\t</SubSets>\n";
    }
    return bytes + CountElements(c) + "</LoopData>\n";
}

// The older layout: the names under "SetFiles" only, no scan values.
inline QByteArray NamesOnly(const Content& c)
{
    QByteArray bytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LoopData>\n";
    bytes += "  <Identifier>" + c.identifier + "</Identifier>\n";
    bytes += "  <SetFiles size=\"" + Count(c.subSets) + "\" version=\"1\">\n";
    for (const SubSet& s : c.subSets)
        bytes += "    <item>" + s.name + "</item>\n";
    return bytes + "  </SetFiles>\n" + CountElements(c) + "</LoopData>\n";
}

// The archive form: Latin-1 text, the names under the archive's element names with the
// archive's element count in front of the items.
inline QByteArray Archive(const Content& c)
{
    QByteArray bytes = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n"
                       "<!DOCTYPE boost_serialization>\n"
                       "<boost_serialization signature=\"serialization::archive\" version=\"4\">\n";
    bytes += "<m_sRecLoopIdentifier>" + c.identifier + "</m_sRecLoopIdentifier>\n";
    bytes += "<m_RecLoopSetFiles class_id=\"0\" tracking_level=\"0\" version=\"0\">\n";
    bytes += "\t<count>" + Count(c.subSets) + "</count>\n\t<item_version>0</item_version>\n";
    for (const SubSet& s : c.subSets)
        bytes += "\t<item>" + s.name + "</item>\n";
    return bytes + "</m_RecLoopSetFiles>\n</boost_serialization>\n\n";
}

// The archive form cut off before its closing tag.
inline QByteArray CutArchive(const Content& c)
{
    const QByteArray whole = Archive(c);
    return whole.left(whole.indexOf("</boost_serialization>"));
}

} // namespace RecLoopDataFixtures
