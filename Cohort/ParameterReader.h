#pragma once

#include <QString>

class QIODevice;
class QXmlStreamReader;

namespace SetApi::Private {

// The two settings of a hypersampled recording that its older parameter file "Parameters.xml"
// holds: the computation method and the viewing resolution. The file is a serialised object
// graph; the reader does not follow it but looks for marker texts and element names in a fixed
// order. Each query reads the kept text anew, so queries can be repeated in any order.
class ParameterReader
{
public:
    // Opens the device read-only when it is not open and reads it from its current position as
    // Latin-1 text; the device stays open. An unopenable device is RTE::InvalidArgumentError.
    explicit ParameterReader(QIODevice& device);

    // The value of the entry that "m_CurrentEntry" names among the entries of "m_Entries" after
    // the text "ComputationMethod". Every failure is RTE::InvalidRequest.
    int method() const;
    // The value of the first "m_Value" after the text "ViewingResolution".
    double resolution() const;

private:
    static void FindCharacters(QXmlStreamReader& reader, const QString& text);
    static void FindStartElement(QXmlStreamReader& reader, const QString& name);

    QString m_text;
};

} // namespace SetApi::Private
