#pragma once

#include <QString>

#include <map>
#include <mutex>
#include <vector>

namespace Service {

// The process-wide registry of named on/off switches of features. The values that users
// switched on are kept in "FeatureFlags.xml" in the user settings folder, read on the first query,
// which may come from any thread: every call takes the registry's lock.
class FeatureFlags
{
public:
    struct Flag
    {
        QString name;
        QString title;
        QString description;
        QString version;
        // Meant for users: listed for them and stored in the file.
        bool visible = false;
        bool value = false;
    };

    FeatureFlags() = default;
    static FeatureFlags& instance();

    // Whether the Qt application object exists, without which the file cannot be found.
    bool canBeEvaluated() const;
    // Empty without the Qt application object.
    QString getStoragePath() const;

    // A name registered already keeps its texts.
    void registerFlag(const QString& name, const QString& title, const QString& description, const QString& version,
                      bool visible);
    // The stored value of the name stays.
    void unregisterFlag(const QString& name);
    bool isFlagRegistered(const QString& name) const;
    // True when a registered flag of the name is on, else the value stored in the file.
    bool isValid(const QString& name) const;
    // With `store` the file is rewritten: the name stays in it only when registered, visible
    // and on; the items of names that no library registered stay as they are.
    void setFlag(const QString& name, bool value, bool store);
    std::vector<Flag> getRegisteredFlagsForUI() const;
    // The next query reads the file again.
    void readAgain();
    void clearRegistry();

private:
    // The helpers below run under the lock.
    bool registered(const QString& name) const;
    void clearXMLFlags() const;
    void read() const;
    void updateRegisteredFlagsFromXML() const;
    void updateXMLFile();
    void store();

    mutable std::mutex m_mutex;
    mutable bool m_readPending = true;
    mutable std::map<QString, bool> m_storedValues;
    mutable std::vector<Flag> m_flags;
};

} // namespace Service
