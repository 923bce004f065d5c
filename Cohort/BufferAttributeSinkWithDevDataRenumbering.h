#pragma once

// An attribute sink over a buffer for streams that each number their device sources from 0:
// the sources it receives are put behind those the buffer holds already, gaps that a stream
// left are closed, and "DevDataSources" then counts the sources of the buffer.

#include "Stratum/BufferAttributeSink.h"

#include "Keel/I_AttributesSink.h"

#include <QString>

#include <map>
#include <vector>

namespace BufferApi {
class I_Buffer;
}

namespace SetApi::Private {

class BufferAttributeSinkWithDevDataRenumbering : public RTE::I_AttributesSink
{
public:
    // The buffer must outlive the sink.
    explicit BufferAttributeSinkWithDevDataRenumbering(BufferApi::I_Buffer* buffer);
    BufferAttributeSinkWithDevDataRenumbering(const BufferAttributeSinkWithDevDataRenumbering&) = delete;
    BufferAttributeSinkWithDevDataRenumbering& operator=(const BufferAttributeSinkWithDevDataRenumbering&) = delete;
    // Closes the gaps and counts the sources.
    ~BufferAttributeSinkWithDevDataRenumbering() override;

    void Add(const QString& name, const QString& value) override;
    void AddArray(const QString& name, unsigned long long count, const double* values) override;
    void AddArray(const QString& name, unsigned long long count, const float* values) override;
    void AddArray(const QString& name, unsigned long long count, const int* values) override;
    void AddArray(const QString& name, unsigned long long count, const unsigned short* values) override;

    // Moves the sources received so far down onto consecutive indices behind those that were
    // there before.
    void compactIndices();
    // "DevDataSources" = the number of consecutive "DevDataName<k>" from 0 on, when there is any.
    void recountSources();

private:
    QString renumber(const QString& name);

    QString m_prefix;
    QString m_sourceCountName;
    BufferApi::I_Buffer* m_buffer;
    BufferApi::Private::C_BufferAttributeSink m_sink;
    int m_indexOffset = 0;
    std::map<int, std::vector<QString>> m_shiftedStems;
};

} // namespace SetApi::Private
