// libFuzzer target: the stream set index read from the input. Whatever the bytes, load either
// returns an index or raises RTE::Exception; an index that loads is saved and loaded again, and
// when that second load succeeds it gives the same readers, transformers and repaired flag.
#include "fuzz_support.h"

#include "Cohort/StreamSetIndex.h"

#include "Keel/Exception.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

namespace {

using FuzzSupport::Require;

std::optional<SetApi::StreamSetIndex> Load(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    try {
        return SetApi::StreamSetIndex::load(buffer);
    } catch (const RTE::Exception&) {
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto index = Load(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!index)
        return 0;
    for (const SetApi::ReaderInfo& reader : *index)
        Require(!reader.name.isEmpty() && !reader.filePrefix.contains(QStringLiteral("..")));

    QByteArray saved;
    QBuffer buffer(&saved);
    buffer.open(QIODevice::WriteOnly);
    index->save(buffer);
    const auto again = Load(saved);
    if (again) {
        Require(*again == *index);
        Require(again->transformers().size() == index->transformers().size());
    }
    return 0;
}
