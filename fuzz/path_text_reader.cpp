// libFuzzer target: every input is read as a file-system path text (the normal form of `Path`,
// FixPath and the parts of a path) and as a hierarchy path with "/" and "." as separators. A
// normal form has "/" as its only separator (it need not be its own normal form: "/./" and
// doubled separators are replaced in a single pass); a hierarchy path's text splits and joins
// back to the text.
#include "Keel/HierarchyPath.h"
#include "Keel/OperatingSystem/FileSystem.h"
#include "Trellis/Path.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

volatile qsizetype sink;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    const Mv::Path path(text);
    const QString normal = path;
    if (normal.contains(QLatin1Char('\\')))
        std::abort();
    sink = sink + QString(Mv::Path(normal)).size() + QString(Mv::Path(path.toString())).size();
    for (std::uint32_t i = 0; i < path.elementCount(); ++i)
        sink = sink + path.elementAt(i).size();
    sink = sink + path.root().size() + path.name().size() + path.pureName().size() + path.extension().size();
    sink = sink + QString(path.path()).size() + path.toNativeSeparators().size();
    sink = sink + path.isValid() + path.isAbsolute() + path.isRoot() + path.isUsable();
    const Mv::Path base(QStringLiteral("/data/run"));
    sink = sink + QString(path.toRelative(base)).size() + QString(path.toAbsolute(base)).size();
    sink = sink + path.isParentOf(base, Mv::Path::liberal) + base.isChildOf(path, Mv::Path::strict);
    sink = sink + QString(Mv::Path(base, text)).size();

    sink = sink + RTE::FileSystem::FixPath(text).size();
    sink = sink + RTE::FileSystem::ExtractExtension(text, true).size() + RTE::FileSystem::ExtractFileName(text, true).size();
    // Only the texts: the path's length limit and its drive name ask the file system.
    sink = sink + RTE::FileSystem::ExtractPathName(text).size() + RTE::FileSystem::IsDriveNameValid(text);

    for (const QString& separator : {QStringLiteral("/"), QStringLiteral(".")}) {
        const RTE::HierarchyPath hierarchy(text, separator);
        if (hierarchy.AsString() != text)
            std::abort();
        for (int i = 0; i < hierarchy.GetDepth(); ++i)
            sink = sink + hierarchy[i].size();
    }
    return 0;
}
