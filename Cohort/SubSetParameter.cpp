/*
 * Keeps the sub-set list of a multi-set in memory and converts it from and to its XML file.
 * Building the object only fixes the path and a default identifier; the content comes from Load,
 * which brings three file layouts into one list of entries, or from the append, rename and set
 * methods, and reaches the disk only through Save. The scan-value descriptions of the whole
 * multi-set are kept apart from the values of each entry and only grow by appending; removing an
 * entry leaves them alone. The three counts are optional, so that "not known" stays distinct from
 * 0, and changing the list does not adjust them.
 */
#include "Cohort/SubSetParameter.h"

#include "Cohort/SetTools.h"

#include "Keel/Exception.h"
#include "Keel/MvPugi.h"
#include "Keel/OperatingSystem/FileSystem.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <pugixml.hpp>

#include <algorithm>

namespace SetApi::Private {

const QString SubSetParameter::FileName = QStringLiteral("RecLoopData.xml");

namespace {

Q_LOGGING_CATEGORY(MultiSetLog, "brindle.cohort.multiset")

const QByteArray ArchiveRoot = QByteArrayLiteral("boost_serialization");

// A missing node or one without text gives an empty string. The parser holds its text as UTF-8
// even when the file was read as Latin-1, so one conversion serves every layout.
QString TextOf(const pugi::xml_node& node)
{
    return QString::fromUtf8(node.text().get());
}

// The caller must keep the returned bytes alive while it uses their constData. In Save they are
// temporaries that live to the end of the statement, by which time pugixml has copied the text.
QByteArray Utf8(const QString& text)
{
    return text.toUtf8();
}

// The sorted scan values with one entry per name, the earliest of each name kept.
std::vector<ScanValueInfo> SortedByName(std::vector<ScanValueInfo> values)
{
    // The stable sort keeps entries of equal name in their given order, and unique then keeps the
    // first of each run. With a plain sort it would be open which of two equal names survives.
    std::stable_sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

// The file's bytes as the parser is to see them, and their encoding. The older archive form is
// Latin-1 text under other element names, and a file of it that was cut off before its closing
// tag is closed here.
pugi::xml_parse_result Parse(pugi::xml_document& document, QByteArray bytes)
{
    // The marker is looked for in all the bytes, not only at the start, since an XML declaration
    // may stand before the root element.
    if (bytes.contains(ArchiveRoot)) {
        // Must run before the renaming below: it looks for the old tag name, and the tag it
        // appends is then renamed together with the opening one. A file ending after its last
        // "</m_RecLoopSetFiles>" thus still gets its "</LoopData>".
        if (!bytes.contains("</" + ArchiveRoot))
            bytes.append("</" + ArchiveRoot + ">");
        // Renaming the raw bytes changes opening and closing tags alike, so Load needs no branch
        // of its own for the archive form: it finds Identifier and SetFiles and, without a SubSets
        // element, takes the names from SetFiles.
        bytes.replace(ArchiveRoot, "LoopData");
        bytes.replace("m_sRecLoopIdentifier", "Identifier");
        bytes.replace("m_RecLoopSetFiles", "SetFiles");
        return MvPugi::loadBuffer(document, bytes.constData(), std::size_t(bytes.size()), pugi::parse_default,
                                  pugi::encoding_latin1);
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    return MvPugi::loadBuffer(document, bytes.constData(), std::size_t(bytes.size()), pugi::parse_default,
                              pugi::encoding_utf8);
}

} // namespace

SubSetParameter::SubSetParameter(const QString& folder)
    : m_filePath(folder + QLatin1Char('/') + FileName), m_identifier(QStringLiteral("Cycle"))
{
}

// The path is empty only after clear, as the constructor always adds the file name. A folder of
// that name does not count as the file.
bool SubSetParameter::Exists() const
{
    return !m_filePath.isEmpty() && QFileInfo(m_filePath).isFile();
}

QString SubSetParameter::GetFileName() const
{
    return m_filePath;
}

QString SubSetParameter::getIdentifier() const
{
    return m_identifier;
}

void SubSetParameter::Load()
{
    m_subSets.clear();
    m_identifier.clear();
    m_setsWithTracesCount.reset();

    QByteArray bytes;
    QFile file(m_filePath);
    // A file that can't be opened leaves the bytes empty. The document then has no root, and the
    // check at the end of the method reports it like any other unreadable file.
    if (RTE::FileSystem::OpenToRead(file))
        bytes = file.readAll();

    pugi::xml_document document;
    // The result is only remembered here. Whatever could be read is taken over first and the check
    // comes last, so after an exception the object may hold part of the file instead of its
    // earlier content.
    const bool parsed = Parse(document, bytes);
    const pugi::xml_node root = document.child("LoopData");
    const pugi::xml_node identifier = root.child("Identifier");
    const pugi::xml_node subSets = root.child("SubSets");
    const pugi::xml_node setFiles = root.child("SetFiles");

    if (root) {
        if (identifier)
            m_identifier = TextOf(identifier);
        // A description carries name, label and unit and leaves the value empty; the entries below
        // carry name and value and leave label and unit empty.
        for (const pugi::xml_node value : root.child("ScanValues").children("ScanValue"))
            m_scanValues.emplace_back(MvPugi::attributeAsQString(value, "name"),
                                      MvPugi::attributeAsQString(value, "label"), QString(),
                                      MvPugi::attributeAsQString(value, "unit"));
        // SubSets wins when a file has both lists, as Save writes them; SetFiles is read only
        // where SubSets is missing, and its entries have no scan values. Reading both would list
        // each sub-set twice.
        if (subSets) {
            for (const pugi::xml_node set : subSets.children("set")) {
                Entry entry{MvPugi::attributeAsQString(set, "name"), {}};
                for (const pugi::xml_node value : set.children("ScanValue"))
                    entry.scanValues.emplace_back(MvPugi::attributeAsQString(value, "name"), QString(),
                                                  MvPugi::attributeAsQString(value, "value"), QString());
                addLoadedEntry(std::move(entry));
            }
        } else {
            for (const pugi::xml_node item : setFiles.children("item"))
                addLoadedEntry(Entry{TextOf(item), {}});
        }
        // An element that is there but holds no number gives 0, while a missing element leaves the
        // optional as it was.
        if (const pugi::xml_node count = root.child("SetsWithTraces"))
            m_setsWithTracesCount = count.text().as_uint();
        if (const pugi::xml_node count = root.child("MaxSetSize"))
            m_maxSetSize = count.text().as_uint();
        if (const pugi::xml_node count = root.child("TotalElementCount"))
            m_totalElementCount = count.text().as_uint();
    }

    // Only the presence of the elements counts: an empty SubSets or SetFiles element is a valid
    // multi-set without sub-sets, and an empty Identifier is accepted too.
    if (!parsed || !root || !identifier || !(subSets || setFiles))
        RTE_THROW(RTE::Exception, QStringLiteral("Loading parameter file '%1' failed.").arg(m_filePath));
}

// A name that is no plain set name would reach outside the multi-set folder, or another set than
// its own: such an entry is left out, so that nothing is ever done to what it names.
void SubSetParameter::addLoadedEntry(Entry entry)
{
    // Indices count the entries kept, not those in the file: if the second of three names is
    // refused, the third gets index 1.
    if (isPlainSetName(entry.name)) {
        m_subSets.push_back(std::move(entry));
        return;
    }
    qCWarning(MultiSetLog).noquote() << QStringLiteral("The sub-set entry '%1' of '%2' is no plain name inside the "
                                                       "multi-set folder and is left out.")
                                            .arg(entry.name, m_filePath);
}

void SubSetParameter::Save() const
{
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    declaration.append_attribute("standalone") = "no";

    pugi::xml_node root = document.append_child("LoopData");
    root.append_child("Identifier").text().set(Utf8(m_identifier).constData());

    const auto size = static_cast<unsigned long long>(m_subSets.size());
    // The same names are written once more under SubSets with their values. Load passes over this
    // list then, and it does not read the size and version attributes of either list.
    pugi::xml_node setFiles = root.append_child("SetFiles");
    setFiles.append_attribute("size") = size;
    setFiles.append_attribute("version") = 1;
    for (const Entry& entry : m_subSets)
        setFiles.append_child("item").text().set(Utf8(entry.name).constData());

    pugi::xml_node scanValues = root.append_child("ScanValues");
    for (const ScanValueInfo& info : m_scanValues) {
        pugi::xml_node value = scanValues.append_child("ScanValue");
        value.append_attribute("name") = Utf8(info.name).constData();
        value.append_attribute("label") = Utf8(info.label).constData();
        value.append_attribute("unit") = Utf8(info.unit).constData();
    }

    pugi::xml_node subSets = root.append_child("SubSets");
    subSets.append_attribute("size") = size;
    subSets.append_attribute("version") = 1;
    for (const Entry& entry : m_subSets) {
        pugi::xml_node set = subSets.append_child("set");
        set.append_attribute("name") = Utf8(entry.name).constData();
        for (const ScanValueInfo& info : entry.scanValues) {
            pugi::xml_node value = set.append_child("ScanValue");
            value.append_attribute("name") = Utf8(info.name).constData();
            value.append_attribute("value") = Utf8(info.value).constData();
        }
    }

    // A count that is not known is left out instead of written as 0, so that a later Load does not
    // take it for a known number.
    if (m_setsWithTracesCount)
        root.append_child("SetsWithTraces").text().set(*m_setsWithTracesCount);
    if (m_maxSetSize)
        root.append_child("MaxSetSize").text().set(*m_maxSetSize);
    if (m_totalElementCount)
        root.append_child("TotalElementCount").text().set(*m_totalElementCount);

    if (!MvPugi::saveToFile(document, m_filePath))
        RTE_THROW(RTE::Exception, QStringLiteral("Saving parameter file '%1' failed.").arg(m_filePath));
}

void SubSetParameter::appendSubSetName(const QString& name, const std::vector<ScanValueInfo>& scanValues)
{
    // The known descriptions go in front, so they win over new ones of the same name: with "b"
    // known, appending "a" and "b" gives "a" and the old "b". The name itself is not checked here,
    // but Load drops one that is no plain set name, so such an entry would not survive saving and
    // loading.
    std::vector<ScanValueInfo> merged = m_scanValues;
    merged.insert(merged.end(), scanValues.begin(), scanValues.end());
    m_scanValues = SortedByName(std::move(merged));
    m_subSets.push_back(Entry{name, SortedByName(scanValues)});
}

void SubSetParameter::removeSubSetName(const QString& name)
{
    // The descriptions and the three counts stay as they are; a caller whose total changes by this
    // has to clear or set it.
    m_subSets.erase(std::remove_if(m_subSets.begin(), m_subSets.end(),
                                   [&name](const Entry& entry) { return entry.name == name; }),
                    m_subSets.end());
}

void SubSetParameter::replaceSubSetName(int index, const QString& name)
{
    // The index is not checked, unlike in getSubSetName: a negative one or one past the end is
    // undefined behaviour. A result of indexOfSubSetName has to be tested for -1 first.
    m_subSets[std::size_t(index)].name = name;
}

int SubSetParameter::indexOfSubSetName(const QString& name) const
{
    // Names may occur more than once; the first match counts. The comparison is exact, letter case
    // included.
    for (std::size_t i = 0; i < m_subSets.size(); ++i) {
        if (m_subSets[i].name == name)
            return int(i);
    }
    return -1;
}

bool SubSetParameter::hasSubSetName(const QString& name) const
{
    return indexOfSubSetName(name) >= 0;
}

void SubSetParameter::checkIndex(unsigned int index) const
{
    // With no entries every index fails. A negative int passed by a caller becomes a huge unsigned
    // number and is refused as well.
    RTE_VERIFY(index < m_subSets.size(), QStringLiteral("Invalid subset index %1").arg(index));
}

QString SubSetParameter::getSubSetName(unsigned int index) const
{
    checkIndex(index);
    return m_subSets[index].name;
}

std::vector<QString> SubSetParameter::getSubSetNames() const
{
    std::vector<QString> names;
    names.reserve(m_subSets.size());
    for (const Entry& entry : m_subSets)
        names.push_back(entry.name);
    return names;
}

std::vector<ScanValueInfo> SubSetParameter::scanValueInfos(unsigned int index) const
{
    checkIndex(index);
    return m_subSets[index].scanValues;
}

std::vector<ScanValueInfo> SubSetParameter::scanValues() const
{
    return m_scanValues;
}

bool SubSetParameter::hasScanValueInfos() const
{
    // Asks for the descriptions of the multi-set, not for values of the entries, so it stays true
    // after the last sub-set was removed.
    return !m_scanValues.empty();
}

std::size_t SubSetParameter::subSetCount() const
{
    return m_subSets.size();
}

std::optional<unsigned int> SubSetParameter::getSetsWithTracesCount() const
{
    return m_setsWithTracesCount;
}

std::optional<unsigned int> SubSetParameter::getMaxSetSize() const
{
    return m_maxSetSize;
}

std::optional<unsigned int> SubSetParameter::getTotalElementCount() const
{
    return m_totalElementCount;
}

void SubSetParameter::setNumberOfSetsWithTraces(unsigned int count)
{
    // Like the other two counts, this changes only the object; the file gets it with the next
    // Save.
    m_setsWithTracesCount = count;
}

void SubSetParameter::setMaxSetSize(unsigned int size)
{
    m_maxSetSize = size;
}

void SubSetParameter::setTotalElementCount(unsigned int count)
{
    m_totalElementCount = count;
}

void SubSetParameter::clearTotalElementCount()
{
    // A Save after this writes no TotalElementCount element.
    m_totalElementCount.reset();
}

void SubSetParameter::clear()
{
    // Without a path Exists answers false from here on, and no method sets a new one.
    m_filePath.clear();
    m_identifier.clear();
    m_scanValues.clear();
    m_subSets.clear();
    m_setsWithTracesCount.reset();
    m_maxSetSize.reset();
    m_totalElementCount.reset();
}

} // namespace SetApi::Private
