/*
 * Passes every attribute to the target through hand(), which turns an RTE::Exception from the
 * target into a warning, so that the caller goes on with the next attribute.
 */
#include "Cohort/SkippingAttributeSink.h"

#include "Cohort/ReaderWriter/SideStreamFiles.h"

#include "Keel/Exception.h"

namespace SetApi::Private {

SkippingAttributeSink::SkippingAttributeSink(RTE::I_AttributesSink& target, const QString& path)
    : m_target(target), m_path(path)
{
}

void SkippingAttributeSink::Add(const QString& name, const QString& value)
{
    // Capturing by reference is enough here, since hand() runs the function before it returns.
    hand(name, [&] { m_target.Add(name, value); });
}

void SkippingAttributeSink::AddArray(const QString& name, unsigned long long count, const double* values)
{
    hand(name, [&] { m_target.AddArray(name, count, values); });
}

void SkippingAttributeSink::AddArray(const QString& name, unsigned long long count, const float* values)
{
    hand(name, [&] { m_target.AddArray(name, count, values); });
}

void SkippingAttributeSink::AddArray(const QString& name, unsigned long long count, const int* values)
{
    hand(name, [&] { m_target.AddArray(name, count, values); });
}

void SkippingAttributeSink::AddArray(const QString& name, unsigned long long count, const unsigned short* values)
{
    hand(name, [&] { m_target.AddArray(name, count, values); });
}

void SkippingAttributeSink::hand(const QString& name, const std::function<void()>& add) const
{
    try {
        add();
    } catch (const RTE::Exception& refusal) {
        // The arg() call with several texts replaces all places in one pass, so a "%2" inside an
        // attribute name is not taken for a place.
        LogSideStreamWarning(QStringLiteral("The attribute '%1' of %2 is left out: %3").arg(name, m_path, refusal.message()));
    }
}

} // namespace SetApi::Private
