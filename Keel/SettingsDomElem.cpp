#include "Keel/SettingsDomElem.h"

#include "Keel/PugiXmlWriters.h"
#include "Keel/StorageErrors.h"

#include <cstring>

namespace Storage::Private {

namespace {

constexpr const char* attrClass = "class";
constexpr const char* attrVersion = "version";
constexpr const char* attrValue = "value";
constexpr const char* attrIndex = "index";

QString fromUtf8(const char* text)
{
    return QString::fromUtf8(text);
}

bool isNamed(const pugi::xml_node& node, const QByteArray& name)
{
    return node.type() == pugi::node_element && std::strcmp(node.name(), name.constData()) == 0;
}

// The element-name form that the parser reads back: a letter, "_" or ":", then also
// digits, "-", "." and combining marks.
bool isElementName(const QString& key)
{
    if (key.isEmpty())
        return false;
    const QChar first = key.front();
    if (!first.isLetter() && first != u'_' && first != u':')
        return false;
    for (qsizetype i = 1; i < key.size(); ++i) {
        const QChar c = key.at(i);
        if (c.isHighSurrogate() || c.isLowSurrogate())
            continue;
        if (!c.isLetterOrNumber() && !c.isMark() && c != u'_' && c != u':' && c != u'-' && c != u'.')
            return false;
    }
    return true;
}

} // namespace

SettingsDomElem::SettingsDomElem(const pugi::xml_node& element, bool& hasReports)
    : m_element(element), m_hasReports(&hasReports)
{
}

void SettingsDomElem::VerifyKey(const QString& key)
{
    if (!isElementName(key))
        RTE_THROW(InvalidSettingsName, key);
}

void SettingsDomElem::SetAttribute(const char* name, const QString& value)
{
    pugi::xml_attribute attribute = m_element.attribute(name);
    if (!attribute)
        attribute = m_element.append_attribute(name);
    attribute.set_value(value.toUtf8().constData());
}

void SettingsDomElem::SetVersion(unsigned int version)
{
    SetAttribute(attrVersion, QString::number(version));
}

unsigned int SettingsDomElem::GetVersion() const
{
    return fromUtf8(m_element.attribute(attrVersion).value()).toUInt();
}

void SettingsDomElem::SetClass(const QString& className)
{
    SetAttribute(attrClass, className);
}

QString SettingsDomElem::GetClass() const
{
    return fromUtf8(m_element.attribute(attrClass).value());
}

bool SettingsDomElem::IsClass(const QString& className) const
{
    return GetClass() == className;
}

void SettingsDomElem::Report(const QString& message) const
{
    // Log category "Core.Serialization"; the record has no sink, only the flag is kept.
    QString path;
    for (pugi::xml_node node = m_element; node && node.type() == pugi::node_element; node = node.parent())
        path.prepend(QLatin1Char('/') + fromUtf8(node.name()));
    const QString record = QStringLiteral("Path: ") + path + QStringLiteral(" - ") + message;
    Q_UNUSED(record);
    *m_hasReports = true;
}

bool SettingsDomElem::IsCollection(const QString& key) const
{
    const QByteArray name = key.toUtf8();
    for (pugi::xml_node child = m_element.first_child(); child; child = child.next_sibling()) {
        const pugi::xml_attribute index = child.attribute(attrIndex);
        if (isNamed(child, name) && index && std::strcmp(index.value(), "0") == 0)
            return true;
    }
    return false;
}

unsigned long long SettingsDomElem::Count(const QString& key) const
{
    const QByteArray name = key.toUtf8();
    unsigned long long count = 0;
    for (pugi::xml_node child = m_element.first_child(); child; child = child.next_sibling()) {
        if (isNamed(child, name))
            ++count;
    }
    return count;
}

bool SettingsDomElem::Contains(const QString& key) const
{
    const QByteArray name = key.toUtf8();
    for (pugi::xml_node child = m_element.first_child(); child; child = child.next_sibling()) {
        if (isNamed(child, name))
            return true;
    }
    return false;
}

QStringList SettingsDomElem::GetChildrenNames() const
{
    QStringList names;
    for (pugi::xml_node child = m_element.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        const QString name = fromUtf8(child.name());
        if (!names.contains(name))
            names.append(name);
    }
    return names;
}

void SettingsDomElem::Remove(const QString& key)
{
    const QByteArray name = key.toUtf8();
    pugi::xml_node child = m_element.first_child();
    while (child) {
        const pugi::xml_node next = child.next_sibling();
        if (isNamed(child, name))
            m_element.remove_child(child);
        child = next;
    }
}

void SettingsDomElem::Clear()
{
    while (pugi::xml_node child = m_element.first_child())
        m_element.remove_child(child);
}

QString SettingsDomElem::ToString() const
{
    PugiXmlWriterToQByteArray writer;
    m_element.print(writer, " ", pugi::format_indent, pugi::encoding_utf8);
    return QString::fromUtf8(writer.bytes()).trimmed();
}

pugi::xml_node SettingsDomElem::Find(const QByteArray& key, bool isItem, unsigned long long index) const
{
    if (!isItem) {
        for (pugi::xml_node child = m_element.first_child(); child; child = child.next_sibling()) {
            if (isNamed(child, key))
                return child.attribute(attrIndex) ? pugi::xml_node() : child;
        }
        return {};
    }
    const QByteArray indexText = QByteArray::number(index);
    for (pugi::xml_node child = m_element.first_child(); child; child = child.next_sibling()) {
        if (!isNamed(child, key))
            continue;
        const pugi::xml_attribute attribute = child.attribute(attrIndex);
        if (attribute && indexText == attribute.value())
            return child;
    }
    return {};
}

std::shared_ptr<Settings> SettingsDomElem::CreateChild(const QString& key, bool isItem, unsigned long long index)
{
    VerifyKey(key);
    pugi::xml_node child = m_element.append_child(key.toUtf8().constData());
    if (isItem)
        child.append_attribute(attrIndex).set_value(QByteArray::number(index).constData());
    return std::make_shared<SettingsDomElem>(child, *m_hasReports);
}

std::shared_ptr<Settings> SettingsDomElem::GetChild(const QString& key, bool isItem, unsigned long long index) const
{
    const pugi::xml_node child = Find(key.toUtf8(), isItem, index);
    if (!child)
        RTE_THROW(NotExistingSetting, key, isItem, static_cast<unsigned int>(index));
    return std::make_shared<SettingsDomElem>(child, *m_hasReports);
}

void SettingsDomElem::SetChild(const QString& key, const QString& classWord, const QString& value, bool isItem,
                               unsigned long long index)
{
    VerifyKey(key);
    pugi::xml_node child = Find(key.toUtf8(), isItem, index);
    if (!child) {
        child = m_element.append_child(key.toUtf8().constData());
        if (isItem)
            child.append_attribute(attrIndex).set_value(QByteArray::number(index).constData());
    }
    SettingsDomElem node(child, *m_hasReports);
    node.SetAttribute(attrClass, classWord);
    node.SetAttribute(attrValue, value);
}

QString SettingsDomElem::GetValue(const QString& expectedClass) const
{
    const QString actualClass = GetClass();
    if (actualClass != expectedClass) {
        Report(QStringLiteral("Mismatching class - Expected class: \"%1\", Actual class: \"%2\"")
                   .arg(expectedClass, actualClass));
    }
    return fromUtf8(m_element.attribute(attrValue).value());
}

} // namespace Storage::Private
