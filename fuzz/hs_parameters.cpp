// libFuzzer target: the reader of older hypersampling parameter files. Whatever the bytes, both
// queries either answer or refuse with an RTE::Exception, and asking again gives the same answer:
// each query reads the kept text anew.
#include "Cohort/ParameterReader.h"

#include "fuzz_support.h"

#include <QBuffer>
#include <QByteArray>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace {

template <class Query>
auto Answer(Query query) -> std::optional<decltype(query())>
{
    try {
        return query();
    } catch (const RTE::Exception&) {
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t(1) << 20))
        return 0;
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer device(&bytes);
    const SetApi::Private::ParameterReader reader(device);
    const std::optional<int> method = Answer([&] { return reader.method(); });
    const std::optional<double> resolution = Answer([&] { return reader.resolution(); });
    FuzzSupport::Require(Answer([&] { return reader.method(); }) == method);
    const std::optional<double> again = Answer([&] { return reader.resolution(); });
    FuzzSupport::Require(again.has_value() == resolution.has_value());
    FuzzSupport::Require(!again || *again == *resolution || (std::isnan(*again) && std::isnan(*resolution)));
    return 0;
}
