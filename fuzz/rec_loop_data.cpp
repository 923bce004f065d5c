// libFuzzer target: the sub-set parameter file "RecLoopData.xml" read from the input. Whatever
// the bytes, loading either fills the record or raises RTE::Exception; a record that loads is
// saved and loaded again into a fresh record and gives the same identifier, sub-sets, scan
// values and counts.
#include "fuzz_support.h"

#include "Cohort/SubSetParameter.h"

#include <QByteArray>
#include <QFileInfo>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace {

using FuzzSupport::Require;
using SetApi::ScanValueInfo;
using SetApi::Private::SubSetParameter;

std::optional<SubSetParameter> Load(const QString& folder)
{
    SubSetParameter parameter(folder);
    try {
        parameter.Load();
    } catch (const RTE::Exception&) {
        return std::nullopt;
    }
    return parameter;
}

bool SameValues(const std::vector<ScanValueInfo>& a, const std::vector<ScanValueInfo>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].name != b[i].name || a[i].label != b[i].label || a[i].value != b[i].value || a[i].unit != b[i].unit)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString file = FuzzSupport::EmptyInputFolder(SubSetParameter::FileName);
    const QString folder = QFileInfo(file).absolutePath();
    FuzzSupport::Save(file, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const std::optional<SubSetParameter> first = Load(folder);
    if (!first)
        return 0;

    first->Save();
    const std::optional<SubSetParameter> second = Load(folder);
    Require(second.has_value());
    Require(second->getIdentifier() == first->getIdentifier());
    Require(second->getSubSetNames() == first->getSubSetNames());
    Require(SameValues(second->scanValues(), first->scanValues()));
    for (unsigned int i = 0; i < first->subSetCount(); ++i)
        Require(SameValues(second->scanValueInfos(i), first->scanValueInfos(i)));
    Require(second->getSetsWithTracesCount() == first->getSetsWithTracesCount());
    Require(second->getMaxSetSize() == first->getMaxSetSize());
    Require(second->getTotalElementCount() == first->getTotalElementCount());
    return 0;
}
