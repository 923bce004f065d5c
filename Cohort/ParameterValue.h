#pragma once

#include <QList>
#include <QString>

#include <vector>

namespace SetApi {

// One typed value of a ".set" parameter. Only the member of the value's kind holds content.
class ParameterValue
{
public:
    // Kind 0 answers to both names.
    enum Type : int { None = 0, Invalid = 0, Int = 1, Double = 2, String = 3, IntVector = 4, DoubleVector = 5, StringList = 6 };

    ParameterValue() = default;
    ParameterValue(int value);
    ParameterValue(double value);
    ParameterValue(const QString& value);
    ParameterValue(const std::vector<int>& value);
    ParameterValue(const std::vector<double>& value);
    ParameterValue(const QList<QString>& value);
    ParameterValue(const std::vector<QString>& value);

    // A value text that fits no kind: kind 0, not valid, the text kept for writing it back.
    static ParameterValue Unclassified(const QString& text);

    void SetValue(int value);
    void SetValue(double value);
    void SetValue(const QString& value);
    void SetValue(const std::vector<int>& value);
    void SetValue(const std::vector<double>& value);
    void SetValue(const QList<QString>& value);
    void SetValue(const std::vector<QString>& value);

    Type GetType() const { return type; }
    bool IsValid() const { return valid; }
    int GetInt() const { return intValue; }
    double GetDouble() const { return doubleValue; }
    QString GetString() const { return stringValue; }
    std::vector<int> GetIntVector() const { return intVector; }
    std::vector<double> GetDoubleVector() const { return doubleVector; }
    QList<QString> GetStringList() const { return stringList; }
    std::vector<QString> GetStringVector() const;
    // The text of a value that fits no kind, as the file held it; empty for every other value.
    QString GetUnclassifiedText() const { return unclassifiedText; }

    int ToInt(bool* ok = nullptr) const;
    double ToDouble(bool* ok = nullptr) const;
    QString ToString(bool* ok = nullptr) const;
    std::vector<int> ToIntVector(bool* ok = nullptr) const;
    std::vector<double> ToDoubleVector(bool* ok = nullptr) const;
    QList<QString> ToStringList(bool* ok = nullptr) const;
    std::vector<QString> ToStringVector(bool* ok = nullptr) const;

private:
    void Reset(Type kind);

    bool valid = false;
    Type type = None;
    int intValue = 0;
    double doubleValue = 0.0;
    QString stringValue;
    std::vector<int> intVector;
    std::vector<double> doubleVector;
    QList<QString> stringList;
    QString unclassifiedText;
};

class Parameter
{
public:
    Parameter(const QString& name, const ParameterValue& value) : name(name), value(value) {}

    QString name;
    ParameterValue value;
};

// The parameters of one group in file order; lookups take the first of a name.
class ParameterList
{
public:
    bool Exists(const QString& name) const;
    ParameterValue GetValue(const QString& name) const;

    std::vector<Parameter> parameters;
};

} // namespace SetApi
