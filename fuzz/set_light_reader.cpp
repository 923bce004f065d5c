// libFuzzer target: the light ".set" reader, with the writer behind it. Whatever the bytes, a
// read throws nothing, the groups and text that a rewrite keeps come through it byte for byte, and
// the kept lines that the reader takes as keys hold the store's values. Unless a key holds "=" (the
// reader takes the first "=" of the line for the value's), the keys the first read found keep
// their values through write and read, and a second rewrite changes nothing more. A difference
// stops the run.
#include "fuzz_support.h"

#include "Cohort/C_DataSetParameter.h"
#include "Cohort/SetFileText.h"

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using FuzzSupport::Require;

using SetApi::C_DataSetParameter;
using SetApi::Private::SetFileText;

const QString Path = QStringLiteral("fuzz.set");

QByteArray Rewritten(const QByteArray& bytes, const QByteArray& kept)
{
    C_DataSetParameter store;
    SetFileText::read(bytes, store);
    return SetFileText::write(Path, store, kept);
}


// The key lines of the "Sets" group of a written file.
QList<QByteArray> KeyLines(const QByteArray& written)
{
    const qsizetype start = written.indexOf("#GROUP Sets\n") + 12;
    qsizetype end = written.indexOf("\n\n", start);
    end = end < 0 ? written.size() : end + 1;
    QList<QByteArray> lines = written.mid(start, end - start).split('\n');
    lines.removeLast();
    return lines;
}

// The same lines, but that a double -0 comes back as the int 0: a new key without a fraction
// is an int key.
bool SameValues(const QList<QByteArray>& first, const QList<QByteArray>& second)
{
    if (first.size() != second.size())
        return false;
    for (qsizetype i = 0; i < first.size(); ++i) {
        if (first[i] != second[i] && !(first[i].endsWith(" = -0;") && first[i].chopped(3) + "0;" == second[i]))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t(1) << 18))
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    C_DataSetParameter store;
    SetFileText::read(bytes, store);
    const QByteArray kept = SetFileText::keptText(bytes, store);
    const QByteArray first = SetFileText::write(Path, store, kept);
    Require(SetFileText::keptText(first, store) == kept);
    const QByteArray second = Rewritten(first, kept);

    const QList<QByteArray> lines = KeyLines(first);
    bool keyHoldsEquals = false;
    for (const QByteArray& line : lines)
        keyHoldsEquals = keyHoldsEquals || line.left(line.indexOf(' ')).contains('=');
    if (keyHoldsEquals)
        return 0;
    Require(SameValues(lines, KeyLines(second)));
    Require(Rewritten(second, kept) == second);
    return 0;
}
