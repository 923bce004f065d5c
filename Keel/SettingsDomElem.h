#pragma once

#include "Keel/Settings.h"

#include <pugixml.hpp>

#include <optional>

namespace Storage::Private {

class SettingsChildIndexes;

// A settings node on one element of a document; the document owns the element and the
// child indexes of its large elements.
class SettingsDomElem : public Settings
{
public:
    SettingsDomElem(const pugi::xml_node& element, bool& hasReports, SettingsChildIndexes& indexes);

    // Throws InvalidSettingsName for a key that cannot be written as an element name.
    static void VerifyKey(const QString& key);

    void SetVersion(unsigned int version) override;
    unsigned int GetVersion() const override;
    void SetClass(const QString& className) override;
    QString GetClass() const override;
    bool IsClass(const QString& className) const override;
    void Report(const QString& message) const override;
    bool IsCollection(const QString& key) const override;
    unsigned long long Count(const QString& key) const override;
    bool Contains(const QString& key) const override;
    QStringList GetChildrenNames() const override;
    void Remove(const QString& key) override;
    void Clear() override;
    QString ToString() const override;

    std::shared_ptr<Settings> CreateChild(const QString& key, bool isItem, unsigned long long index) override;
    std::shared_ptr<Settings> GetChild(const QString& key, bool isItem, unsigned long long index) const override;
    void SetChild(const QString& key, const QString& classWord, const QString& value, bool isItem,
                  unsigned long long index) override;
    QString GetValue(const QString& expectedClass) const override;

    const SettingsDocImpl* GetDocImpl() const override { return nullptr; }

    using Settings::GetClass;

private:
    // What the lookups need of the children of one key.
    struct KeyChildren
    {
        unsigned long long count = 0;
        pugi::xml_node first;
        bool collection = false;
        pugi::xml_node item;
    };

    KeyChildren ChildrenOf(const QByteArray& key, std::optional<unsigned long long> item) const;
    pugi::xml_node Find(const QByteArray& key, bool isItem, unsigned long long index) const;
    pugi::xml_node Append(const QString& key, bool isItem, unsigned long long index);
    void SetAttribute(const char* name, const QString& value);

    pugi::xml_node m_element;
    bool* m_hasReports;
    SettingsChildIndexes* m_indexes;
};

} // namespace Storage::Private
