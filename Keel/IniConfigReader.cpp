#include "Keel/IniConfigReader.h"

#include <QSettings>

#include <algorithm>

namespace RTE {

IniConfigReader::IniConfigReader(const QString& path) : m_file(path)
{
    if (m_file.exists())
        readData();
}

IniConfigReader::IniConfigReader(IniConfigReader&& other) noexcept
    : m_file(other.m_file), m_sections(std::move(other.m_sections))
{
    other.m_sections.clear();
}

IniConfigReader& IniConfigReader::operator=(IniConfigReader&& other) noexcept
{
    if (this != &other) {
        m_file = other.m_file;
        m_sections = std::move(other.m_sections);
        other.m_sections.clear();
    }
    return *this;
}

void IniConfigReader::readData()
{
    QSettings store(m_file.absoluteFilePath(), QSettings::IniFormat);
    for (const QString& group : store.childGroups()) {
        Section section{group, {}};
        store.beginGroup(group);
        // Only the keys of the section itself: nested groups are not visited.
        for (const QString& key : store.childKeys())
            section.second[key] = store.value(key).toString();
        store.endGroup();
        m_sections.push_back(std::move(section));
    }
}

std::vector<QString> IniConfigReader::getSections() const
{
    std::vector<QString> names;
    names.reserve(m_sections.size());
    for (const Section& section : m_sections)
        names.push_back(section.first);
    return names;
}

bool IniConfigReader::hasSection(const QString& name) const
{
    return std::any_of(m_sections.begin(), m_sections.end(),
                       [&](const Section& section) { return section.first == name; });
}

std::map<QString, QString> IniConfigReader::getKeyValuesOfSection(const QString& name) const
{
    const auto found = std::find_if(m_sections.begin(), m_sections.end(),
                                    [&](const Section& section) { return section.first == name; });
    return found == m_sections.end() ? std::map<QString, QString>() : found->second;
}

} // namespace RTE
