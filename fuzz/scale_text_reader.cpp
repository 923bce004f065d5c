// libFuzzer target: every input is read as the text form of a linear scale (factor, offset, unit
// and description on lines of their own) and as its record form (numbers, then NUL-separated
// unit and description), the two ways buffer files hold scales. The scale read is written in
// both forms again: the numbers read back from the two must agree.
#include "Stratum/ScaleForm.h"

#include <QString>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

bool Same(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

void WriteAndReadBack(const Mv::LinearScale& scale)
{
    Mv::LinearScale fromText = ScaleForm::DefaultPixelScale();
    ScaleForm::ApplyText(ScaleForm::ToText(scale), fromText);

    const int needed = -ScaleForm::ToRecord(scale, nullptr, 0);
    if (needed <= 0)
        std::abort();
    std::vector<char> record(std::size_t(needed) + 1);
    const int written = ScaleForm::ToRecord(scale, record.data(), int(record.size()));
    if (written != needed)
        std::abort();
    record.resize(std::size_t(written));
    Mv::LinearScale fromRecord = ScaleForm::DefaultPixelScale();
    ScaleForm::ApplyRecord(record.data(), record.size(), fromRecord);
    if (!Same(fromText.getFactor(), fromRecord.getFactor()) || !Same(fromText.getOffset(), fromRecord.getOffset()))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Mv::LinearScale fromText = ScaleForm::DefaultPixelScale();
    ScaleForm::ApplyText(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)), fromText);
    WriteAndReadBack(fromText);

    // The record in an allocation of its own size, so that reads past it are seen.
    std::vector<char> record(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size);
    record.shrink_to_fit();
    Mv::LinearScale fromRecord = ScaleForm::DefaultPixelScale();
    ScaleForm::ApplyRecord(record.data(), record.size(), fromRecord);
    WriteAndReadBack(fromRecord);
    return 0;
}
