/*
 * Answers whether a named feature is on, combining flags registered in memory with values stored
 * in an XML file. The file is read lazily: callers that need stored values run read first, which
 * does its work only while m_readPending is set. Storing a change merges the visible flags that
 * are on into the stored values and writes those out. Public methods that touch this state take
 * m_mutex, and helpers such as read, registered and store count on it being held.
 */
#include "Keel/FeatureFlags.h"

#include "Keel/Locations.h"
#include "Keel/SettingsDocument.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <iterator>

namespace Service {

namespace {

// These names are the file's format: after renaming one, values stored under the old name would
// not be found.
const QString FileName = QStringLiteral("FeatureFlags.xml");
const QString TopNode = QStringLiteral("FeatureFlags");
const QString ItemNode = QStringLiteral("Item");
const QString NameKey = QStringLiteral("Name");
const QString ValueKey = QStringLiteral("Value");

void WriteOut(const char* text)
{
    std::fputs(text, stdout);
    std::fflush(stdout);
}

// A process without the Qt application object (Python) asks on every query; it hears this once,
// and on standard error, so that its own output stays clean.
void ReportMissingApplication()
{
    static std::atomic<bool> reported{false};
    // exchange sets the mark and returns its former value in one step, so of several threads
    // arriving together just one prints.
    if (reported.exchange(true))
        return;
    std::fputs("QCoreApp not initialized yet!\n", stderr);
}

} // namespace

FeatureFlags& FeatureFlags::instance()
{
    // Built on first use; the language lets one thread construct it while others wait.
    static FeatureFlags flags;
    return flags;
}

bool FeatureFlags::canBeEvaluated() const
{
    return QCoreApplication::instance() != nullptr;
}

QString FeatureFlags::getStoragePath() const
{
    if (!canBeEvaluated())
        return QString();
    // No separator is inserted, so the settings path has to end with one.
    return RTE::Locations::getUserSettingsPath() + FileName;
}

void FeatureFlags::registerFlag(const QString& name, const QString& title, const QString& description,
                                const QString& version, bool visible)
{
    const std::lock_guard lock(m_mutex);
    // A repeated registration is ignored: the first title, description and version stay, and so
    // does the current value.
    if (registered(name))
        return;
    m_flags.push_back(Flag{name, title, description, version, visible, false});
}

void FeatureFlags::unregisterFlag(const QString& name)
{
    const std::lock_guard lock(m_mutex);
    // Just the registration goes. A stored value of that name stays, and isValid still honours it.
    m_flags.erase(std::remove_if(m_flags.begin(), m_flags.end(), [&](const Flag& flag) { return flag.name == name; }),
                  m_flags.end());
}

bool FeatureFlags::isFlagRegistered(const QString& name) const
{
    const std::lock_guard lock(m_mutex);
    return registered(name);
}

// Takes no lock itself, because registerFlag and isFlagRegistered call it with m_mutex held.
bool FeatureFlags::registered(const QString& name) const
{
    return std::any_of(m_flags.begin(), m_flags.end(), [&](const Flag& flag) { return flag.name == name; });
}

bool FeatureFlags::isValid(const QString& name) const
{
    const std::lock_guard lock(m_mutex);
    read();
    // Either source is enough: a registered flag that is off does not hide a stored true, and a
    // name that was never registered can be on through the file.
    for (const Flag& flag : m_flags) {
        if (flag.name == name && flag.value)
            return true;
    }
    const auto stored = m_storedValues.find(name);
    return stored != m_storedValues.end() && stored->second;
}

void FeatureFlags::setFlag(const QString& name, bool value, bool store)
{
    const std::lock_guard lock(m_mutex);
    for (Flag& flag : m_flags) {
        if (flag.name == name)
            flag.value = value;
    }
    if (!store)
        return;
    // The file is rewritten from the stored values: they must hold what it holds.
    read();
    // The entry is dropped first and updateXMLFile puts it back if the flag is on. Switching the
    // visible flag "A" off thus removes its entry, and switching it on stores true.
    m_storedValues.erase(name);
    updateXMLFile();
}

std::vector<FeatureFlags::Flag> FeatureFlags::getRegisteredFlagsForUI() const
{
    const std::lock_guard lock(m_mutex);
    read();
    // Stored values replace those in memory before the list is copied, so the UI sees the file's
    // state; flags without a stored value keep their own.
    updateRegisteredFlagsFromXML();
    std::vector<Flag> visible;
    std::copy_if(m_flags.begin(), m_flags.end(), std::back_inserter(visible),
                 [](const Flag& flag) { return flag.visible; });
    return visible;
}

void FeatureFlags::readAgain()
{
    const std::lock_guard lock(m_mutex);
    // Nothing is read here. The next call that needs stored values reads the file and replaces
    // them.
    m_readPending = true;
}

void FeatureFlags::clearRegistry()
{
    const std::lock_guard lock(m_mutex);
    clearXMLFlags();
    m_flags.clear();
}

void FeatureFlags::clearXMLFlags() const
{
    m_storedValues.clear();
}

void FeatureFlags::read() const
{
    if (!m_readPending)
        return;
    try {
        const QString path = getStoragePath();
        if (path.isEmpty()) {
            // The read stays pending, so the file is still picked up once the application object
            // exists.
            ReportMissingApplication();
            return;
        }
        clearXMLFlags();
        // Without a file, or without the top node in it, the read stays pending too and the next
        // query looks again.
        if (!Storage::SettingsDocument::DocumentExists(Storage::FileScope, path))
            return;
        const Storage::SettingsDocument document(path, Storage::LoadOnly);
        if (!document.Contains(TopNode))
            return;
        const std::shared_ptr<Storage::Settings> top = document.GetNode(TopNode);
        if (top->IsCollection(ItemNode)) {
            const unsigned long long count = top->Count(ItemNode);
            for (unsigned long long i = 0; i < count; ++i) {
                const std::shared_ptr<const Storage::Settings> item = top->GetCollectionNode(ItemNode, i);
                const QString name = item->Get(NameKey, QString());
                const bool value = item->Get(ValueKey, false);
                // The first item of a name wins.
                m_storedValues.emplace(name, value);
            }
        }
        m_readPending = false;
    } catch (const std::exception& error) {
        WriteOut("Error when reading feature flag file: ");
        WriteOut(error.what());
        // A file that fails to load is not tried again until readAgain is called, which keeps each
        // query from repeating the error. Values taken in before the failure stay.
        m_readPending = false;
    } catch (...) {
        WriteOut("Error when reading feature flag file: Undefined error - can not read a flag!");
        m_readPending = false;
    }
}

void FeatureFlags::updateRegisteredFlagsFromXML() const
{
    for (Flag& flag : m_flags) {
        const auto stored = m_storedValues.find(flag.name);
        // A stored false counts as well and switches a registered flag off.
        if (stored != m_storedValues.end())
            flag.value = stored->second;
    }
}

void FeatureFlags::updateXMLFile()
{
    for (const Flag& flag : m_flags) {
        // This takes in flags switched on earlier without storing. Flags that are on but not
        // visible are not added, and stored values of other names are left as they are.
        if (flag.value && flag.visible)
            m_storedValues[flag.name] = true;
    }
    store();
}

void FeatureFlags::store()
{
    const QString path = getStoragePath();
    // Without an application object there is no path, so the change lives in memory alone.
    if (path.isEmpty())
        return;
    // Loads what the file holds and saves the whole document when it goes.
    Storage::SettingsDocument document(path, Storage::LoadAndSave);
    const std::shared_ptr<Storage::Settings> top = document.CreateNode(TopNode);
    for (const auto& [name, value] : m_storedValues) {
        const std::shared_ptr<Storage::Settings> item = top->AppendCollectionNode(ItemNode);
        item->Set(NameKey, name);
        item->Set(ValueKey, value);
    }
}

} // namespace Service
