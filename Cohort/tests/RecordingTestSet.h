#pragma once

// A set kind for tests only: a fixed number of elements, each loaded as a fresh buffer of word
// image frames whose global attribute "Element" names the element, and a record of every
// element index that a caller wrote, removed or asked about.

#include "Cohort/C_SetBase.h"

#include "Keel/Exception.h"
#include "Stratum/BufferAndFrameAttributes.h"
#include "Stratum/I_Buffer.h"
#include "Tessera/Trace.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace SetTest {

class RecordingTestSet : public SetApi::C_SetBase
{
public:
    explicit RecordingTestSet(unsigned int size = 0, QString path = QStringLiteral("/sets/recording"),
                              unsigned int framesPerBuffer = 1)
        : m_size(size), m_path(std::move(path)), m_framesPerBuffer(framesPerBuffer)
    {
    }

    QString GetTypeIdentifier() const override { return QStringLiteral("RecordingTestSet"); }
    QString GetPath() const override { return m_path; }
    QString GetTitle() const override { return QStringLiteral("recording"); }
    bool IsOpen() const override { return true; }
    void Close() override {}
    bool isEmpty() const override { return m_size == 0; }
    unsigned int getSize() const override { return m_size; }

    std::unique_ptr<BufferApi::I_Buffer> LoadBuffer(unsigned int index) const override
    {
        if (index >= m_size)
            RTE_THROW(RTE::VerificationFailed, QStringLiteral("No element %1").arg(index));
        loaded.push_back(index);
        std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
        for (unsigned int frame = 0; frame < m_framesPerBuffer; ++frame)
            buffer->CreateImageFrame(2, 2, 1, BufferApi::DT_WORD);
        BufferApi::C_BufferAttributes(buffer.get()).SetString("Element", QString::number(index));
        if (decorate)
            decorate(*buffer);
        return buffer;
    }
    void StoreBuffer(const BufferApi::I_Buffer*, unsigned int index) override { stored.push_back(index); }
    void store(const DataObjects::Variant&, unsigned int index) override { stored.push_back(index); }
    void removeItemRange(unsigned int first, unsigned int last) override { removed.emplace_back(first, last); }
    double mapToValue(unsigned int index, const SetApi::RangeUnits&) const override
    {
        mappedToValue.push_back(index);
        return 1000.0 + index;
    }

    void updateSize() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++sizeUpdates;
        if (failUpdate)
            throw std::runtime_error("size update failed");
    }
    int sizeUpdateCount() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return sizeUpdates;
    }

    std::vector<std::shared_ptr<DataObjects::I_Trace>> loadTraces() const override
    {
        if (traceFailure)
            RTE_THROW(RTE::Exception, *traceFailure);
        if (traceGate)
            traceGate();
        return traces;
    }

    // Called with every loaded buffer before it is handed out.
    std::function<void(BufferApi::I_Buffer&)> decorate;
    std::vector<std::shared_ptr<DataObjects::I_Trace>> traces;
    std::optional<QString> traceFailure;
    // Runs inside loadTraces, on the loading thread.
    std::function<void()> traceGate;
    std::atomic<bool> failUpdate{false};

    mutable std::vector<unsigned int> loaded;
    mutable std::vector<unsigned int> mappedToValue;
    std::vector<unsigned int> stored;
    std::vector<std::pair<unsigned int, unsigned int>> removed;

private:
    unsigned int m_size;
    QString m_path;
    unsigned int m_framesPerBuffer;
    mutable std::mutex m_mutex;
    int sizeUpdates = 0;
};

// The text of the buffer's global attribute "Element": the element the buffer was loaded from.
inline QString LoadedElement(const BufferApi::I_Buffer& buffer)
{
    return BufferApi::C_BufferAttributes(const_cast<BufferApi::I_Buffer*>(&buffer)).GetString("Element");
}

} // namespace SetTest
