#pragma once

// An attribute sink that hands every attribute on to another one and leaves out, with a warning
// in the logging category "Cohort.SideStreams", each attribute that the other refuses: a name that
// a buffer cannot hold (a global "Gain2" names frame 2) costs neither the stream's other
// attributes nor the stream itself. Failures of the stream's own reading still pass through.

#include "Keel/I_AttributesSink.h"

#include <QString>

#include <functional>

namespace SetApi::Private {

class SkippingAttributeSink : public RTE::I_AttributesSink
{
public:
    // The target must outlive the sink; path names the stream in the warnings.
    SkippingAttributeSink(RTE::I_AttributesSink& target, const QString& path);

    void Add(const QString& name, const QString& value) override;
    void AddArray(const QString& name, unsigned long long count, const double* values) override;
    void AddArray(const QString& name, unsigned long long count, const float* values) override;
    void AddArray(const QString& name, unsigned long long count, const int* values) override;
    void AddArray(const QString& name, unsigned long long count, const unsigned short* values) override;

private:
    void hand(const QString& name, const std::function<void()>& add) const;

    RTE::I_AttributesSink& m_target;
    QString m_path;
};

} // namespace SetApi::Private
