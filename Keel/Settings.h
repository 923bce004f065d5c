#pragma once

#include <QString>
#include <QStringList>

#include <concepts>
#include <memory>

namespace Storage {

namespace Private {
class SettingsDocImpl;
class SettingsDomElem;
} // namespace Private

class Settings;

// Classes that write themselves into a settings node and read themselves back.
class I_SerializableSettings
{
public:
    virtual ~I_SerializableSettings() = default;
    virtual Settings& SerializeTo(Settings& node) const = 0;
    virtual void DeserializeFrom(const Settings& node) = 0;
};

// A type that writes and reads itself through members, with or without the interface.
template <class T>
concept MemberSettingsForm = requires(const T& value, T& target, Settings& node, const Settings& source) {
    value.SerializeTo(node);
    target.DeserializeFrom(source);
};

// A type with a settings form: a member pair or the free pair found beside Settings.
// QString is left out: it is written and read as a typed value.
template <class T>
concept SettingsForm = !std::same_as<T, QString>
    && (MemberSettingsForm<T> || requires(Settings& node, const T& value) { SerializeTo(node, value); });

// Letters, then letters, digits or underscores, not beginning with "xml" (any case).
bool IsValidSettingsName(const QString& name);

// Typed key/value tree; every value type writes itself into it and reads itself back.
class Settings
{
public:
    Settings() = default;
    Settings(const Settings&) = default;
    Settings& operator=(const Settings&) = default;
    virtual ~Settings();

    virtual void SetVersion(unsigned int version) = 0;
    virtual unsigned int GetVersion() const = 0;
    virtual void SetClass(const QString& className) = 0;
    virtual QString GetClass() const = 0;
    virtual bool IsClass(const QString& className) const = 0;
    virtual void Report(const QString& message) const = 0;
    virtual bool IsCollection(const QString& key) const = 0;
    virtual unsigned long long Count(const QString& key) const = 0;
    virtual bool Contains(const QString& key) const = 0;
    virtual QStringList GetChildrenNames() const = 0;
    virtual void Remove(const QString& key) = 0;
    virtual void Clear() = 0;
    virtual QString ToString() const = 0;

private:
    virtual std::shared_ptr<Settings> CreateChild(const QString& key, bool isItem, unsigned long long index) = 0;
    virtual std::shared_ptr<Settings> GetChild(const QString& key, bool isItem, unsigned long long index) const = 0;
    virtual void SetChild(const QString& key, const QString& classWord, const QString& value, bool isItem,
                          unsigned long long index) = 0;
    virtual QString GetValue(const QString& expectedClass) const = 0;

public:
    // The document behind a document object; none for an element node.
    virtual const Private::SettingsDocImpl* GetDocImpl() const = 0;

    void Set(const QString& key, signed char value);
    void Set(const QString& key, char value);
    void Set(const QString& key, unsigned char value);
    void Set(const QString& key, short value);
    void Set(const QString& key, unsigned short value);
    void Set(const QString& key, int value);
    void Set(const QString& key, unsigned int value);
    void Set(const QString& key, float value);
    void Set(const QString& key, double value);
    void Set(const QString& key, const QString& value);
    void Set(const QString& key, long long value);
    void Set(const QString& key, unsigned long long value);
    void Set(const QString& key, bool value);
    // Keeps a text literal from taking the bool overload.
    void Set(const QString& key, const char* value) { Set(key, QString::fromUtf8(value)); }
    // The fixed-width 64-bit types and sizes are long on this platform; they keep the 64-bit forms.
    void Set(const QString& key, long value) { Set(key, static_cast<long long>(value)); }
    void Set(const QString& key, unsigned long value) { Set(key, static_cast<unsigned long long>(value)); }

    void AppendCollectionItem(const QString& key, signed char value);
    void AppendCollectionItem(const QString& key, unsigned char value);
    void AppendCollectionItem(const QString& key, short value);
    void AppendCollectionItem(const QString& key, unsigned short value);
    void AppendCollectionItem(const QString& key, int value);
    void AppendCollectionItem(const QString& key, unsigned int value);
    void AppendCollectionItem(const QString& key, float value);
    void AppendCollectionItem(const QString& key, double value);
    void AppendCollectionItem(const QString& key, const QString& value);
    void AppendCollectionItem(const QString& key, long long value);
    void AppendCollectionItem(const QString& key, unsigned long long value);
    void AppendCollectionItem(const QString& key, bool value);
    void AppendCollectionItem(const QString& key, const char* value)
    {
        AppendCollectionItem(key, QString::fromUtf8(value));
    }
    void AppendCollectionItem(const QString& key, long value)
    {
        AppendCollectionItem(key, static_cast<long long>(value));
    }
    void AppendCollectionItem(const QString& key, unsigned long value)
    {
        AppendCollectionItem(key, static_cast<unsigned long long>(value));
    }

    std::shared_ptr<Settings> AppendCollectionNode(const QString& key);
    std::shared_ptr<Settings> CreateNode(const QString& key);
    std::shared_ptr<Settings> GetNode(const QString& key) const;
    std::shared_ptr<const Settings> GetCollectionNode(const QString& key, unsigned long long index) const;
    QString GetClass(const QString& key) const;
    QString GetClass(const QString& key, unsigned long long index) const;
    std::shared_ptr<Settings> findCollectionNode(const QString& key, const QString& className);

    signed char Get(const QString& key, signed char defaultValue) const { return GetTyped(key, defaultValue); }
    char Get(const QString& key, char defaultValue) const { return GetTyped(key, defaultValue); }
    unsigned char Get(const QString& key, unsigned char defaultValue) const { return GetTyped(key, defaultValue); }
    short Get(const QString& key, short defaultValue) const { return GetTyped(key, defaultValue); }
    unsigned short Get(const QString& key, unsigned short defaultValue) const { return GetTyped(key, defaultValue); }
    int Get(const QString& key, int defaultValue) const { return GetTyped(key, defaultValue); }
    unsigned int Get(const QString& key, unsigned int defaultValue) const { return GetTyped(key, defaultValue); }
    float Get(const QString& key, float defaultValue) const { return GetTyped(key, defaultValue); }
    double Get(const QString& key, double defaultValue) const { return GetTyped(key, defaultValue); }
    QString Get(const QString& key, const QString& defaultValue) const { return GetTyped(key, defaultValue); }
    long long Get(const QString& key, long long defaultValue) const { return GetTyped(key, defaultValue); }
    unsigned long long Get(const QString& key, unsigned long long defaultValue) const
    {
        return GetTyped(key, defaultValue);
    }
    bool Get(const QString& key, bool defaultValue) const { return GetTyped(key, defaultValue); }
    QString Get(const QString& key, const char* defaultValue) const
    {
        return GetTyped(key, QString::fromUtf8(defaultValue));
    }
    long Get(const QString& key, long defaultValue) const
    {
        return static_cast<long>(GetTyped(key, static_cast<long long>(defaultValue)));
    }
    unsigned long Get(const QString& key, unsigned long defaultValue) const
    {
        return static_cast<unsigned long>(GetTyped(key, static_cast<unsigned long long>(defaultValue)));
    }

    // Object write: replaces the plain child of the key by the object's settings form.
    template <SettingsForm T>
    void Set(const QString& key, const T& object)
    {
        WriteForm(*CreateNode(key), object);
    }

    // Object read: the default unless the key is present.
    template <SettingsForm T>
    T Get(const QString& key, const T& defaultValue) const
    {
        T value = defaultValue;
        if (Contains(key))
            ReadForm(*GetChild(key, false, 0), value);
        return value;
    }

    // Object read in place: a missing key is reported and leaves the object as it was.
    template <SettingsForm T>
    void Get(const QString& key, T& object) const
    {
        if (Contains(key))
            ReadForm(*GetChild(key, false, 0), object);
        else
            Report(QStringLiteral("Setting \"%1\" not found.").arg(key));
    }

    // This node's own typed value (class word checked and reported, text converted).
    template <class T>
    T Get() const;

private:
    template <class T>
    T GetTyped(const QString& key, const T& defaultValue) const
    {
        return Contains(key) ? GetChild(key, false, 0)->template Get<T>() : defaultValue;
    }

    unsigned long long GetNextCollectionIndex(const QString& key) const;

    template <class T>
    static void WriteForm(Settings& node, const T& object)
    {
        if constexpr (MemberSettingsForm<T>)
            object.SerializeTo(node);
        else
            SerializeTo(node, object);
    }

    template <class T>
    static void ReadForm(const Settings& node, T& object)
    {
        if constexpr (MemberSettingsForm<T>)
            object.DeserializeFrom(node);
        else
            DeserializeFrom(node, object);
    }
};

template <> signed char Settings::Get<signed char>() const;
template <> char Settings::Get<char>() const;
template <> unsigned char Settings::Get<unsigned char>() const;
template <> short Settings::Get<short>() const;
template <> unsigned short Settings::Get<unsigned short>() const;
template <> int Settings::Get<int>() const;
template <> unsigned int Settings::Get<unsigned int>() const;
template <> float Settings::Get<float>() const;
template <> double Settings::Get<double>() const;
template <> QString Settings::Get<QString>() const;
template <> long long Settings::Get<long long>() const;
template <> unsigned long long Settings::Get<unsigned long long>() const;
template <> bool Settings::Get<bool>() const;

// Whether a versioned form is of version 1; any other version is reported on the node.
bool IsSupportedVersion(const Settings& node);
// Reports "Not supported version (<the node's version>)" on the node.
void ReportUnsupportedVersion(const Settings& node);

} // namespace Storage
