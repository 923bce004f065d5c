#pragma once

#include <QString>
#include <QVersionNumber>

class QIODevice;

namespace DataObjects::FrameDecoder {

class I_FrameDecoder;

// Identifier, label and minimal host version of a decoder, kept as a small XML file
// (root "FrameDecoder") beside every recorded camera stream.
struct DecoderConfiguration
{
    // Not valid: empty texts and a version without numbers.
    DecoderConfiguration();
    // Throws InvalidArgumentError for an empty id, an empty label or a version without numbers.
    DecoderConfiguration(const QString& id, const QString& label, const QVersionNumber& minimalNoRixVersion);
    explicit DecoderConfiguration(const I_FrameDecoder& decoder);

    bool operator==(const DecoderConfiguration&) const = default;

    bool isValid() const;

    // Throw VerificationFailed for a configuration that is not valid, before anything is
    // written; a path keeps its old file then, and when the write fails.
    void save(QIODevice& device) const;
    void save(const QString& path) const;
    // Read, not validated: a document without "FrameDecoder" gives the default configuration.
    static DecoderConfiguration load(QIODevice& device);
    static DecoderConfiguration load(const QString& path);

    QString id;
    QString label;
    QVersionNumber minimalNoRixVersion;
};

} // namespace DataObjects::FrameDecoder
