#pragma once

#include "Tessera/FrameTransformer.h"

namespace DataObjects {

// Adds one fixed signed number to every pixel, held within 0 to 65535. The offset of a
// recording lies in the settings file "%1-offset.xml" beside its stream.
class AddOffset : public FrameTransformer
{
public:
    AddOffset(int offset = 0);

    // In place.
    FrameData transformed(FrameData&& frame) const override;
    QSize transformed(const QSize& size) const override;
    // Sets bit 7 of "FrameProcessing".
    void update(Attributes& attributes) const override;
    QString id() const override;
    QVersionNumber minimalNoRixVersion() const override;
    QString label() const override;
    Category category() const override;
    // Never replaces an existing file; FileWriteError when the file cannot be written.
    void store(const QString& prefix) const override;
    // Changes the offset only when every check has passed.
    void load(const QString& prefix) override;
    std::unique_ptr<FrameTransformer> clone() const override;

private:
    int m_offset;
};

} // namespace DataObjects
