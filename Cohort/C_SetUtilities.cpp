#include "Cohort/C_SetUtilities.h"

#include "Cohort/C_CopyFiles.h"
#include "Cohort/C_DataSetParameter.h"
#include "Cohort/I_Set.h"
#include "Cohort/SetFileText.h"

#include "Keel/Exception.h"
#include "Keel/OperatingSystem/FileSystem.h"
#include "Keel/OperatingSystem/PartFiles.h"
#include "Keel/OperatingSystem/WholeRead.h"
#include "Stratum/I_Buffer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>


namespace SetApi {

namespace {

QString Trimmed(const QString& name)
{
    QString text = name;
    while (text.endsWith(u' '))
        text.chop(1);
    while (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

// The extension of the last path element, without its dot; empty when it has none.
QString Extension(const QString& path, qsizetype& dot)
{
    dot = path.lastIndexOf(u'.');
    if (dot < 0 || dot < path.lastIndexOf(u'/'))
        return QString();
    return path.mid(dot + 1);
}

QString WithoutExtension(const QString& path, std::initializer_list<QLatin1StringView> extensions)
{
    qsizetype dot = -1;
    const QString extension = Extension(path, dot).toUpper();
    for (const QLatin1StringView candidate : extensions) {
        if (extension == candidate)
            return path.left(dot);
    }
    return path;
}

// Removes final slashes, but not those of a root; whether there were any.
bool ChopFinalSlashes(QString& path)
{
    qsizetype end = path.size();
    while (end > 0 && path.at(end - 1) == u'/')
        --end;
    if (end == 0 || end == path.size())
        return false;
    path.truncate(end);
    return true;
}

bool SameFolder(const QString& first, const QString& second)
{
    if (first == second)
        return true;
    const QFileInfo a(first);
    const QFileInfo b(second);
    return a.isDir() && b.isDir() && a.canonicalFilePath() == b.canonicalFilePath();
}

bool IsAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Writes the file as a part beside its place and renames it into the place, so that a link there is
// replaced and not followed. The file takes the mode of the file it replaces, or of a new file.
bool SaveSetFile(const QString& target, const QByteArray& text, bool replacesLink, QString* reason)
{
    QString why;
    const auto fail = [&](const QString& message) {
        if (reason)
            *reason = message;
        return false;
    };
    RTE::FileSystem::PartFile part(target, why);
    if (part.handle() < 0)
        return fail(why);
    QFile file;
    if (!file.open(part.handle(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        return fail(file.errorString());
    const bool written = file.write(text) == text.size() && file.flush();
    const QString writeError = file.errorString();
    file.close();
    if (!written)
        return fail(writeError);
    const std::optional<std::uint32_t> mode =
        replacesLink ? std::optional<std::uint32_t>(part.newFileMode()) : std::nullopt;
    why = part.commit(mode);
    return why.isEmpty() || fail(why);
}

const QString ResizeMessage = QStringLiteral("C_Set::Resize: Can't fill up if buffer==NULL and set is empty");

} // namespace

const QString C_SetUtilities::SetTimeFormat = QStringLiteral("ddd MMMM d hh:mm:ss yyyy");

QString C_SetUtilities::PrepareSetName(const QString& name)
{
    QString text = name;
    text.replace(u'\\', u'/');
    // "D/T/", "D/T\" and "D/T/." name the set "D/T": its ".set" file lies beside the folder, not in it.
    do
        text = Trimmed(text);
    while (ChopFinalSlashes(text));
    // A network path keeps every doubled slash.
    if (!text.startsWith(QStringLiteral("//"))) {
        QString single;
        single.reserve(text.size());
        for (const QChar c : text) {
            if (c != u'/' || !single.endsWith(u'/'))
                single += c;
        }
        text = single;
    }
    text = WithoutExtension(text, {QLatin1StringView("SET")});
    ChopFinalSlashes(text);
    // The set stays the one the path named when the process goes to another folder afterwards.
    if (!text.isEmpty() && QDir::isRelativePath(text))
        text = QDir::cleanPath(QDir::current().absoluteFilePath(text));
    return text;
}

QString C_SetUtilities::PrepareName(const QString& name)
{
    return WithoutExtension(Trimmed(name), {QLatin1StringView("SET"), QLatin1StringView("EXP")});
}

void C_SetUtilities::ClearSetDirectory(const QString& folder)
{
    QFileInfoList entries = QDir(folder).entryInfoList(QStringList{QStringLiteral("*.*")});
    // From the last item to the first: a removal cut off leaves the first items, a set that opens.
    std::stable_sort(entries.begin(), entries.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return GetIndexFromFileName(a.fileName()) + 1u > GetIndexFromFileName(b.fileName()) + 1u;
    });
    for (const QFileInfo& entry : entries) {
        if (entry.isFile() && entry.suffix().toUpper() != QStringLiteral("SET"))
            QFile::remove(entry.absoluteFilePath());
    }
}

bool C_SetUtilities::CopyFiles(const QString& source, const QString& destination, bool recursive)
{
    C_CopyFiles worker;
    worker.SetParameters(source, QStringLiteral("*.*"), destination, recursive, false);
    worker.Start();
    return worker.WaitUntilFinished();
}

QString C_SetUtilities::GetCurrentSetTime()
{
    return QLocale::c().toString(QDateTime::currentDateTime(), SetTimeFormat);
}

unsigned int C_SetUtilities::GetIndexFromFileName(const QString& fileName)
{
    qsizetype begin = 0;
    while (begin < fileName.size() && !IsAsciiDigit(fileName.at(begin)))
        ++begin;
    if (begin == fileName.size())
        return 0;
    qsizetype end = begin;
    while (end < fileName.size() && IsAsciiDigit(fileName.at(end)))
        ++end;
    bool ok = false;
    const int number = QStringView(fileName).mid(begin, end - begin).toInt(&ok);
    return static_cast<unsigned int>(ok ? number : 0) - 1u;
}

bool C_SetUtilities::LeadingNumber(std::string_view text, int& number)
{
    const char* at = text.data();
    const char* const end = text.data() + text.size();
    while (at < end && (*at == ' ' || (*at >= '\t' && *at <= '\r')))
        ++at;
    bool negative = false;
    if (at < end && (*at == '+' || *at == '-')) {
        negative = *at == '-';
        ++at;
    }
    long long value = 0;
    bool digits = false;
    for (; at < end && *at >= '0' && *at <= '9'; ++at) {
        digits = true;
        value = value * 10 + (*at - '0');
        if (value > INT_MAX)
            return false;
    }
    number = negative ? -static_cast<int>(value) : static_cast<int>(value);
    return digits;
}

QString C_SetUtilities::GetSourceSet(const QString& setPath, const C_DataSetParameter& parameters)
{
    QString source;
    parameters.GetValue("SetSourceSet", source);
    if (!source.isEmpty()) {
        source = PrepareSetName(source);
        if (!RTE::FileSystem::Exists(source))
            source.clear();
    }
    if (source.isEmpty() || SameFolder(source, setPath))
        return QFileInfo(setPath).path();
    return source;
}

int C_SetUtilities::GetSourceSetIndex(int index, const C_DataSetParameter& parameters)
{
    int start = 0;
    int increment = 0;
    parameters.GetValue("SetStart", start);
    parameters.GetValue("SetInc", increment);
    // 32-bit arithmetic that wraps instead of overflowing.
    return static_cast<int>(static_cast<unsigned int>(start) - 1u
                            + static_cast<unsigned int>(index) * static_cast<unsigned int>(increment));
}

void C_SetUtilities::ResizeSet(std::shared_ptr<I_Set> set, int size, BufferApi::I_Buffer* buffer)
{
    const auto wanted = static_cast<unsigned int>(size);
    std::unique_ptr<BufferApi::I_Buffer> last;
    const BufferApi::I_Buffer* fill = buffer;
    if (size > 0 && set->getSize() < wanted && !buffer) {
        if (set->isEmpty())
            RTE_THROW(RTE::Exception, ResizeMessage);
        last = set->LoadBuffer(set->getSize() - 1);
        fill = last.get();
    }
    // A set that does not grow or shrink would keep these loops going for ever.
    const auto verifyChanged = [&](unsigned int before) {
        if (set->getSize() == before)
            RTE_THROW(RTE::Exception, QStringLiteral("C_Set::Resize: The set did not change its size"));
    };
    while (size > 0 && set->getSize() < wanted) {
        const unsigned int before = set->getSize();
        set->AppendBuffer(fill);
        verifyChanged(before);
    }
    while (size > 0 && set->getSize() > wanted) {
        const unsigned int before = set->getSize();
        set->removeItem(before - 1);
        verifyChanged(before);
    }
}

namespace Private {

namespace {

thread_local SetFileReadOnce* innermostSetFileScope = nullptr;

} // namespace

SetFileReadOnce::SetFileReadOnce(const QString& file)
    : m_file(RTE::FileSystem::FixPath(file)), m_outer(innermostSetFileScope)
{
    innermostSetFileScope = this;
}

SetFileReadOnce::~SetFileReadOnce()
{
    innermostSetFileScope = m_outer;
}

SetFileReadOnce* SetFileReadOnce::of(const QString& file)
{
    for (SetFileReadOnce* scope = innermostSetFileScope; scope != nullptr; scope = scope->m_outer)
        if (scope->m_file == file)
            return scope;
    return nullptr;
}

} // namespace Private

bool C_SetUtilities::ReadSetGroupVariables(const QString& path, C_DataSetParameter& parameters, QString* reason)
{
    const QString name = RTE::FileSystem::FixPath(path);
    const auto read = [&name, reason] { return RTE::FileSystem::ReadBytes(name, reason); };
    // The ".set" file of a set that a store swaps meanwhile is the old one or the new one, never none.
    const QString suffix = QStringLiteral(".set");
    const std::optional<QByteArray> bytes = Private::SetFileReadOnce::bytesOf(name, [&] {
        return name.endsWith(suffix) ? RTE::FileSystem::ReadSetWhole(name.chopped(suffix.size()), read) : read();
    });
    if (!bytes)
        return false;
    Private::SetFileText::read(*bytes, parameters);
    return true;
}

bool C_SetUtilities::WriteSettings(const QString& path, const C_DataSetParameter& parameters,
                                   const std::string& appendix, QString* reason)
{
    const auto fail = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    const QString target = RTE::FileSystem::FixPath(path);
    QByteArray tail = QByteArray::fromStdString(appendix);
    const QFileInfo existing(target);
    // What a link in the place points to is not the set's: the link is replaced, and nothing is read
    // from or written through it.
    const bool link = existing.isSymLink();
    if (existing.exists() && !link) {
        // A file that may not be written is not replaced behind its back.
        if (!existing.isWritable())
            return fail(qt_error_string(EACCES));
        if (tail.isEmpty()) {
            QString why;
            const std::optional<QByteArray> bytes = RTE::FileSystem::ReadBytes(target, &why);
            if (!bytes)
                return fail(why);
            tail = Private::SetFileText::keptText(*bytes, parameters);
        }
    }
    return SaveSetFile(target, Private::SetFileText::write(path, parameters, tail), link, reason);
}

void C_SetUtilities::WriteSettingsOrThrow(const QString& path, const C_DataSetParameter& parameters,
                                          const QString& shown)
{
    QString reason;
    if (WriteSettings(path, parameters, std::string(), &reason))
        return;
    RTE::FileWriteError failure(shown);
    failure.setMessage(failure.message() + QStringLiteral(": ") + reason);
    RTE::Raise(failure, __FILE__, __LINE__);
}

} // namespace SetApi
