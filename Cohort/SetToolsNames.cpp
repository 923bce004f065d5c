// Set tools that list sets, check names and read names out of paths.
#include "Cohort/SetTools.h"

#include "Cohort/C_SetFactory.h"
#include "Cohort/C_SetUtilities.h"
#include "Cohort/MultiSetFacade.h"

#include "Keel/Exception.h"
#include "Keel/OperatingSystem/FileSystem.h"
#include "Tessera/Variant.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

#include <algorithm>
#include <iterator>
#include <utility>

namespace SetApi {

namespace {

// The complete base names of the non-hidden ".set" files of the folder, by name.
QStringList SetFileNames(const QString& folder)
{
    QStringList names;
    QDirIterator files(folder, {QStringLiteral("*.set")}, QDir::Files);
    while (files.hasNext()) {
        files.next();
        names.append(files.fileName().chopped(4));
    }
    // The iterator promises no order. This sort goes by character code, so "B" comes before "a".
    names.sort();
    return names;
}

} // namespace

QStringList GetSetNamesFromPath(const QString& folder, bool leaveOutSubSets)
{
    if (!QFileInfo(folder).isDir())
        return {};
    // The folder is itself opened as a set, because the sub-sets to leave out are asked of that
    // object.
    const std::shared_ptr<I_Set> set = C_SetFactory::Instance().Open(folder, true);
    const std::vector<QString> subSets = leaveOutSubSets ? GetSubSetPaths(set) : std::vector<QString>();
    QStringList names = SetFileNames(folder);
    if (!subSets.empty()) {
        QSet<QString> going;
        // Sub-sets are matched by the last element of their path alone, which compares like with
        // like: the names are bare too, without folder or ".set".
        for (const QString& subSet : subSets)
            going.insert(QFileInfo(subSet).fileName());
        QStringList kept;
        for (const QString& name : std::as_const(names)) {
            if (!going.contains(name))
                kept.append(folder + u'/' + name);
        }
        return kept;
    }
    // With nothing to leave out the paths come out absolute, while the filtered ones above keep
    // the folder as the caller spelled it.
    const QString prefix = QDir(folder).absolutePath() + u'/';
    for (QString& name : names)
        name.prepend(prefix);
    return names;
}

std::vector<std::shared_ptr<I_Set>> GetSetsFromPath(const QString& folder, bool leaveOutSubSets)
{
    std::vector<std::shared_ptr<I_Set>> sets;
    // The sets come in the order of the names, one entry for each; what Open returns is not looked
    // at here.
    for (const QString& path : GetSetNamesFromPath(folder, leaveOutSubSets))
        sets.push_back(C_SetFactory::Instance().Open(path, true));
    return sets;
}

bool HasChildSets(const QString& path)
{
    const QFileInfo info(path);
    // A set file stands for the folder beside it: "/p/a.b.set" gives "/p/a.b", as only the last
    // suffix is cut.
    const QString folder = info.isFile() ? info.absolutePath() + u'/' + info.completeBaseName() : path;
    QDirIterator files(folder, {QStringLiteral("*.set")}, QDir::Files);
    return files.hasNext();
}

void verifyStorageName(const QString& name)
{
    static const QString Forbidden = QStringLiteral("<>:\"/\\|?*");
    QString invalid;
    for (QChar c : name) {
        // Each offending character is collected once, so that the message can name them together:
        // "a<b<c?" reports "<?".
        if ((c.unicode() < 32 || Forbidden.contains(c)) && !invalid.contains(c))
            invalid += c;
    }
    if (!invalid.isEmpty())
        RTE_THROW(RTE::Exception,
                  QStringLiteral("The storage name '%1' contains invalid characters: %2").arg(name, invalid));
    // Windows drops a final dot or space, so the entry made would bear another name. An empty name
    // passes both checks.
    if (name.endsWith(u'.') || name.endsWith(u' '))
        RTE_THROW(RTE::Exception, QStringLiteral("The storage name '%1' must not end with a dot or space.").arg(name));
}

bool isPlainName(const QString& name)
{
    // all_of holds for an empty range, so an empty name is refused here together with ".", ".."
    // and blanks.
    const bool onlyDotsAndBlanks =
        std::all_of(name.begin(), name.end(), [](QChar c) { return c == u'.' || c.isSpace(); });
    // One letter and a colon make a drive prefix whatever follows: "C:x" is refused, "ab:c" is
    // not.
    const bool drive = name.size() >= 2 && name.at(1) == u':' && name.at(0).isLetter();
    return !onlyDotsAndBlanks && !drive && !name.contains(u'/') && !name.contains(u'\\') && !name.contains(QChar());
}

bool isPlainSetName(const QString& name)
{
    // Put below the root, so that the rule looks at the name alone and not at the current folder.
    const QString rooted = QLatin1Char('/') + name;
    // The comparison uses PrepareSetName as a test: a name that it would alter would open as a set
    // of another name.
    return isPlainName(name) && C_SetUtilities::PrepareSetName(rooted) == rooted;
}

void verifyPlainSetName(const QString& name)
{
    if (!isPlainSetName(name))
        RTE_THROW(RTE::Exception,
                  QStringLiteral("The set name '%1' must be one plain entry of its folder.").arg(name));
}

bool isPlainRelativePath(const QString& path)
{
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    // Empty elements are kept by the split and are no plain names, so an absolute path, a doubled
    // or final separator and an empty path all fail, as does "..".
    const QStringList elements = path.split(separators);
    return std::all_of(elements.begin(), elements.end(), isPlainName);
}

bool CopySetFileWithoutSetIdentifier(const QFileInfo& source, const QFileInfo& target)
{
    RTE_VERIFY(source.absoluteFilePath() != target.absoluteFilePath(),
               QStringLiteral("Source and target set file must not be the same!"));
    RTE_VERIFY(source.exists(), QStringLiteral("Source set file does not exists"));
    RTE_VERIFY(source.isFile(), QStringLiteral("sourceSetFile is not a file. Make sure you have created the QFileInfo "
                                               "object from the set file path with the extension!"));
    RTE_VERIFY(!target.exists(), QStringLiteral("Target set file already exists"));
    QFile in(source.absoluteFilePath());
    QFile out(target.absoluteFilePath());
    // The source is opened first, so that an unreadable one leaves no empty target behind. NewOnly
    // makes the open fail if a file has appeared at the target since the check above.
    if (!RTE::FileSystem::OpenToRead(in, QIODevice::ReadOnly | QIODevice::Text)
        || !out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    QTextStream lines(&in);
    QByteArray bytes;
    while (!lines.atEnd()) {
        const QString line = lines.readLine();
        // Trimmed for the test only: an indented identifier line goes too, while lines that stay
        // keep their blanks.
        if (line.trimmed().startsWith(QStringLiteral("SetIdentifier")))
            continue;
        // Line ends come out as a bare "\n", the last line's too even if the source lacks it,
        // since the target is opened without the Text flag.
        bytes += line.toUtf8() + '\n';
    }
    // The flush brings out errors that buffering would hide from write().
    if (out.write(bytes) == bytes.size() && out.flush())
        return true;
    // A cut set file would pass for the whole one.
    out.close();
    out.remove();
    return false;
}

QString ExtractParameterNameFromFilename(const QString& fileName)
{
    const qsizetype underscore = fileName.indexOf(u'_');
    if (underscore < 0)
        return QString();
    const qsizetype equals = fileName.indexOf(u'=', underscore);
    // Without "=" the rest of the name is taken, extension included: "B00001_Speed.im7" gives
    // "Speed.im7".
    if (equals <= 0)
        return fileName.mid(underscore + 1);
    return fileName.mid(underscore + 1, equals - underscore - 1);
}

QString ExtractParameterValueFromFilename(const QString& path, const QString& parameterName)
{
    // The name is escaped, so that characters such as "." or "(" in it match only themselves. The
    // leading separator keeps "Speed" from matching inside "MaxSpeed=".
    const QRegularExpression pattern(QStringLiteral("[/_]") + QRegularExpression::escape(parameterName) + u'=');
    const QRegularExpressionMatch match = pattern.match(path);
    if (!match.hasMatch())
        return QString();
    // The 2 counts the leading separator and the "=". In "/data/B00001_Speed=25.im7" the match for
    // "Speed" starts at 12, so the value starts at 12 + 5 + 2 = 19; no separator follows, and the
    // result is "25.im7" with the extension.
    const qsizetype start = match.capturedStart() + parameterName.size() + 2;
    static const QRegularExpression separator(QStringLiteral("[/_]"));
    const qsizetype end = path.indexOf(separator, start);
    return end > 0 ? path.mid(start, end - start) : path.mid(start);
}

QString getSetTypeIdentifier(const QString& typeIdentifier)
{
    // Identifiers are compared exactly, letter case included. Several may share one set type, as
    // ProfileDataList and HistogramData do, so a set type does not lead back to a single
    // identifier.
    static const std::pair<const char*, const char*> Kinds[] = {
        {"ImageBufferVariant", "SET_TYPE_ID_IMAGE"},
        {"VectorBuffer", "SET_TYPE_ID_VECTOR"},
        {"XYPlotList", "SET_TYPE_ID_XY_PLOT"},
        {"ProfileDataList", "SET_TYPE_ID_PLOT"},
        {"DataLinesWithReference", "SET_TYPE_ID_STRAIN_PLOT"},
        {"StrainPlotData", "SET_TYPE_ID_STRAIN_PLOT"},
        {"ScatterPlot", "SET_TYPE_ID_SCATTER_PLOT"},
        {"ParticleField", "ParticleField"},
        {"RGBImageBuffer", "SET_TYPE_ID_RGB"},
        {"HistogramData", "SET_TYPE_ID_PLOT"},
        {"Asset", "Object3D"},
    };
    const auto kind = std::find_if(std::begin(Kinds), std::end(Kinds), [&](const auto& row) {
        return typeIdentifier == QLatin1String(row.first);
    });
    return QString::fromLatin1(kind == std::end(Kinds) ? "NullSet" : kind->second);
}

QString getSetTypeIdentifier(const DataObjects::Variant& object)
{
    return getSetTypeIdentifier(object.getTypeIdentifier());
}

} // namespace SetApi
