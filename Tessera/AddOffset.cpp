/*
 * Shifts the pixels of a frame by one number and keeps that number in a settings file. The image
 * path runs through transformed, while update marks the attributes to show that the step was done.
 * store and load share one path pattern, class name and key, so a file written by the first passes
 * the checks of the second.
 */
#include "Tessera/AddOffset.h"

#include "Tessera/CalibrationFiles.h"
#include "Tessera/FrameData.h"
#include "Tessera/FrameTransformerUtils.h"
#include "Tessera/PixelCorrections.h"
#include "Tessera/SettingsKeys.h"

#include "Keel/OperatingSystem/FileSystem.h"
#include "Keel/SettingsDocument.h"

#include <utility>

namespace DataObjects {

const QString AddOffsetSettingsName = QStringLiteral("AddOffset");
const QString OffsetKey = QStringLiteral("offset");

namespace {

constexpr const char* pattern = "%1-offset.xml";

} // namespace

AddOffset::AddOffset(int offset) : m_offset(offset) {}

FrameData AddOffset::transformed(FrameData&& frame) const
{
    Private::addOffset(frame.data(), frame.size(), m_offset);
    // A named rvalue reference is itself an lvalue; the explicit move hands the changed frame on
    // rather than asking for a copy.
    return std::move(frame);
}

QSize AddOffset::transformed(const QSize& size) const
{
    return size;
}

void AddOffset::update(Attributes& attributes) const
{
    setFrameProcessingBit(attributes, 7);
}

QString AddOffset::id() const
{
    return QStringLiteral("add-offset");
}

QVersionNumber AddOffset::minimalNoRixVersion() const
{
    return QVersionNumber(10, 2, 0);
}

QString AddOffset::label() const
{
    return QStringLiteral("Add fixed pixel offset");
}

FrameTransformer::Category AddOffset::category() const
{
    return Category::Offset;
}

void AddOffset::store(const QString& prefix) const
{
    const QString path = Private::calibrationPath(pattern, prefix);
    // Tested before the write, so an offset kept for an earlier recording under this prefix
    // survives.
    Private::refuseExisting(path, "File for offset adjustment already exists: %1");
    Private::storeIntegerSettings(path, AddOffsetSettingsName, {{OffsetKey, m_offset}});
}

void AddOffset::load(const QString& prefix)
{
    const QString path = Private::calibrationPath(pattern, prefix);
    // Tested before opening, so that a missing file is reported with its path, apart from a file
    // of the wrong class or one without a value.
    if (!RTE::FileSystem::Exists(path))
        RTE_THROW(RTE::LogicError, QStringLiteral("No file for offset adjustment found: %1").arg(path));
    const Storage::SettingsDocument document(path, Storage::LoadOnly);
    if (!document.IsClass(AddOffsetSettingsName))
        RTE_THROW(RTE::LogicError, QStringLiteral("Offset configuration file has wrong class name."));
    if (!document.Contains(OffsetKey))
        RTE_THROW(RTE::LogicError, QStringLiteral("No offset value found in configuration file."));
    m_offset = Private::integerSetting(document, OffsetKey);
}

std::unique_ptr<FrameTransformer> AddOffset::clone() const
{
    return std::make_unique<AddOffset>(*this);
}

} // namespace DataObjects
