#pragma once

#include <QString>

#include <cstddef>
#include <memory>
#include <string>

namespace RTE::Parameter {
class C_Node;
class C_Tree;
} // namespace RTE::Parameter

namespace SetApi {

namespace Private {
class SetFileText;
}

// The named int, double and string values of a set's ".set" file, in the order of their first
// insertion. Copies share one store. A new store holds the eleven keys every set writes.
class C_DataSetParameter
{
public:
    C_DataSetParameter();
    C_DataSetParameter(const C_DataSetParameter& other);
    C_DataSetParameter& operator=(const C_DataSetParameter& other);
    virtual ~C_DataSetParameter();

    // Sets an existing key of that kind or appends a new one; a key of another kind raises the
    // cast error of the parameter tree.
    void Add(const std::string& key, const QString& value);
    void Add(const std::string& key, int value);
    void Add(const std::string& key, double value);

    bool Has(const std::string& key) const;
    // The out value is reset first; false for a missing key or one of another kind.
    bool GetValue(const std::string& key, int& value) const;
    bool GetValue(const std::string& key, double& value) const;
    bool GetValue(const std::string& key, QString& value) const;
    // Changes only an existing key of that kind.
    bool SetValue(const std::string& key, const QString& value);
    bool SetValue(const std::string& key, int value);
    bool SetValue(const std::string& key, double value);
    bool IsDouble(const std::string& key) const;
    bool IsString(const std::string& key) const;

    std::size_t GetSize() const;
    // The key at that position as Latin-1; empty past the end.
    std::string GetName(std::size_t index) const;

private:
    friend class Private::SetFileText;

    std::shared_ptr<RTE::Parameter::C_Node> GetChild(const std::string& key) const;

    std::shared_ptr<RTE::Parameter::C_Tree> m_tree;
};

} // namespace SetApi
