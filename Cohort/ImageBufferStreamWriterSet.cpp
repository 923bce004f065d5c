/*
 * Turns the set interface into a one-way recorder: each buffer goes straight to a
 * BufferStreamWriter and only a running count stays here. Elements are taken at the end only,
 * loading a buffer throws, and the destructor finishes the recording.
 */
#include "Cohort/ImageBufferStreamWriterSet.h"

#include "Cohort/BufferStreamWriter.h"
#include "Cohort/C_SetFactory.h"
#include "Cohort/C_SetUtilities.h"

#include "Keel/Exception.h"

#include <QFileInfo>

namespace SetApi {

// The writer gets the cleaned m_path, so m_path must stay declared before m_writer; members are
// built in declaration order.
ImageBufferStreamWriterSet::ImageBufferStreamWriterSet(const QString& path, E_SetType setType)
    : m_path(C_SetUtilities::PrepareSetName(path)),
      m_writer(std::make_unique<BufferStreamWriter>(m_path, setType, 0)),
      m_setType(setType)
{
}

ImageBufferStreamWriterSet::~ImageBufferStreamWriterSet()
{
    // Must come before the notification, since a listener may open the set at once and would find
    // unfinished streams.
    m_writer.reset();
    C_SetFactory::Instance().NotifyOnCreate(m_path);
}

QString ImageBufferStreamWriterSet::GetTypeIdentifier() const
{
    return QStringLiteral("StreamSet");
}

I_Set::E_SetType ImageBufferStreamWriterSet::GetSetType() const
{
    return m_setType;
}

QString ImageBufferStreamWriterSet::GetPath() const
{
    return m_path;
}

QString ImageBufferStreamWriterSet::GetTitle() const
{
    return QFileInfo(m_path).fileName();
}

bool ImageBufferStreamWriterSet::IsOpen() const
{
    return true;
}

void ImageBufferStreamWriterSet::AppendBuffer(const BufferApi::I_Buffer* buffer)
{
    m_writer->Store(buffer);
    // Counted only after Store returns, so a throw leaves the count as it was.
    ++m_count;
}

void ImageBufferStreamWriterSet::StoreBuffer(const BufferApi::I_Buffer* buffer, unsigned int index)
{
    // After three buffers only index 3 is accepted.
    if (index != m_count)
        RTE_THROW(RTE::VerificationFailed);
    AppendBuffer(buffer);
}

std::unique_ptr<BufferApi::I_Buffer> ImageBufferStreamWriterSet::LoadBuffer(unsigned int) const
{
    RTE_THROW(RTE::LogicError);
}

unsigned int ImageBufferStreamWriterSet::getSize() const
{
    return m_count;
}

bool ImageBufferStreamWriterSet::isEmpty() const
{
    return m_count == 0;
}

void ImageBufferStreamWriterSet::GetInfo(unsigned int& count, unsigned int& first, unsigned int& last) const
{
    count = m_count;
    first = 0;
    // Without the test an empty set would wrap to 4294967295.
    last = m_count ? m_count - 1 : 0;
}

bool ImageBufferStreamWriterSet::SetPackTypeWord(BufferApi::BufferPackType_t packType)
{
    m_writer->SetCompressionTypeWord(packType);
    return true;
}

bool ImageBufferStreamWriterSet::SetPackTypeFloat(BufferApi::BufferPackType_t packType)
{
    m_writer->SetCompressionTypeFloat(packType);
    return false;
}

void ImageBufferStreamWriterSet::Close()
{
}

} // namespace SetApi
