// libFuzzer target: a file-based set folder made from the input (see file_set_input.h: the
// ".set" text and files of any names and contents), opened, listed and loaded element by
// element as buffers, data objects, planes, attributes and structures, its traces read, the
// folder read as a file list, and the first element removed. Whatever the bytes, each step
// either answers or raises RTE::Exception; any other outcome (a crash, another exception, a hang
// or an allocation out of proportion to the input) stops the run.
#include "file_set_input.h"
#include "fuzz_support.h"

#include "Cohort/C_FileListSet.h"
#include "Cohort/C_Set.h"
#include "Cohort/SetTools.h"

#include "Keel/Exception.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

using FuzzSupport::EmptyInputFolder;
using FuzzSupport::Quietly;
using FuzzSupport::Save;

// A name that stays inside the folder: no separators, not "." or "..", not empty.
QString FolderEntryName(const QByteArray& bytes)
{
    QString name = QString::fromLatin1(bytes);
    name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    name.remove(QChar(0));
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
        return QString();
    return name;
}

void ReadElement(const SetApi::C_Set& set, unsigned int index)
{
    Quietly([&] { set.LoadBuffer(index); });
    Quietly([&] { set.load(index); });
    Quietly([&] { set.loadPlane(index, 0u, 0u); });
    Quietly([&] { set.GetAttributes(index); });
    Quietly([&] { set.GetBufferStructureInformation(index); });
    set.GetBufferTitle(index);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QString path = EmptyInputFolder(QStringLiteral("Run"));
    QDir().mkpath(path);
    std::size_t at = 1;
    while (at + 2 <= size) {
        const std::uint8_t kind = data[at];
        const std::size_t nameLength = std::min<std::size_t>(data[at + 1], size - at - 2);
        const QByteArray name(reinterpret_cast<const char*>(data + at + 2), static_cast<qsizetype>(nameLength));
        at += 2 + nameLength;
        if (at + 4 > size)
            break;
        const std::size_t length = std::size_t(data[at]) | std::size_t(data[at + 1]) << 8 |
                                   std::size_t(data[at + 2]) << 16 | std::size_t(data[at + 3]) << 24;
        at += 4;
        // A length beyond the input takes what the input holds.
        const std::size_t taken = std::min(length, size - at);
        const QByteArray content(reinterpret_cast<const char*>(data + at), static_cast<qsizetype>(taken));
        at += taken;
        if (kind == FileSetInput::SetText) {
            Save(path + QStringLiteral(".set"), content);
        } else if (const QString file = FolderEntryName(name); kind == FileSetInput::FolderFile && !file.isEmpty()) {
            // A name longer than a file system takes (Latin-1 letters beyond ASCII take two
            // bytes each) cannot be saved: such an input makes no set folder.
            if (QFile::encodeName(file).size() > NAME_MAX)
                return 0;
            Save(path + QLatin1Char('/') + file, content);
        }
    }
    SetApi::enableDifferentFrameSizeSupport((data[0] & FileSetInput::DifferentFrameSizes) != 0);
    Quietly([&] {
        SetApi::C_Set set(path);
        set.GetTypeIdentifier();
        set.GetTitle();
        unsigned int count = 0;
        unsigned int lowest = 0;
        unsigned int highest = 0;
        set.GetInfo(count, lowest, highest);
        // Each listed element once: the walk goes from file to file, never over the numbers
        // between them.
        unsigned int index = 0;
        QString file;
        while (set.GetNext(index, file)) {
            ReadElement(set, index);
            if (index == UINT_MAX)
                break;
            ++index;
        }
        ReadElement(set, 0);
        Quietly([&] {
            if (set.hasTraces())
                set.loadTraces();
        });
        SetApi::C_FileListSet list(
            std::make_unique<SetApi::C_FileList>(path, QStringLiteral("B"), QStringLiteral("im7")));
        unsigned int listed = 0;
        while (list.getSize() > 0 && listed <= list.getSize()) {
            Quietly([&] { list.LoadBuffer(listed); });
            Quietly([&] { list.GetAttributes(listed); });
            Quietly([&] { list.GetBufferStructureInformation(listed); });
            ++listed;
        }
        if ((data[0] & FileSetInput::RemoveFirst) != 0 && !set.isEmpty()) {
            Quietly([&] { set.removeItem(set.GetIndexMin()); });
            set.Close();
        }
    });
    SetApi::enableDifferentFrameSizeSupport(false);
    return 0;
}
