#pragma once

#include <QFileInfo>
#include <QString>

#include <map>
#include <utility>
#include <vector>

namespace RTE {

// The sections of an INI file with their key/value texts, read once at construction.
class IniConfigReader
{
public:
    // A missing file gives a reader without sections.
    explicit IniConfigReader(const QString& path);
    IniConfigReader(const IniConfigReader&) = default;
    IniConfigReader& operator=(const IniConfigReader&) = default;
    // The source keeps its file but loses its sections.
    IniConfigReader(IniConfigReader&& other) noexcept;
    IniConfigReader& operator=(IniConfigReader&& other) noexcept;

    std::vector<QString> getSections() const;
    // Names compare case-sensitively.
    bool hasSection(const QString& name) const;
    // The pairs of the first section of that name; empty when there is none.
    std::map<QString, QString> getKeyValuesOfSection(const QString& name) const;

private:
    using Section = std::pair<QString, std::map<QString, QString>>;

    void readData();

    QFileInfo m_file;
    std::vector<Section> m_sections;
};

} // namespace RTE
