#include "Stratum/ScaleForm.h"

#include <QByteArray>
#include <QStringView>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

namespace ScaleForm {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Skips white space and takes the longest prefix that is a decimal number; false when there is none.
bool TakeNumber(const char*& begin, const char* end, double& value)
{
    const char* p = begin;
    while (p != end && IsBlank(*p))
        ++p;
    if (p != end && *p == '+' && p + 1 != end && *(p + 1) != '-')
        ++p;
    const auto [stop, error] = std::from_chars(p, end, value, std::chars_format::general);
    if (error != std::errc())
        return false;
    begin = stop;
    return true;
}

double NumberOrZero(QStringView text)
{
    // A number takes a few characters: longer texts are copied whole. Other than ASCII
    // characters become a byte that no number holds.
    char shortText[64];
    QByteArray longText;
    char* bytes = shortText;
    if (text.size() > qsizetype(sizeof shortText)) {
        longText.resize(text.size());
        bytes = longText.data();
    }
    for (qsizetype i = 0; i < text.size(); ++i)
        bytes[i] = text[i].unicode() < 0x80 ? char(text[i].unicode()) : char(0x80);
    const char* begin = bytes;
    double value = 0.0;
    return TakeNumber(begin, bytes + text.size(), value) ? value : 0.0;
}

// A number of a scale text, with six significant digits. The whole numbers below a million,
// which most scales hold, print as integers do, at a small part of the cost.
QString ScaleNumber(double value)
{
    if (std::abs(value) < 1e6 && value == std::trunc(value))
        return QString::number(qint64(value));
    return QString::number(value, 'g', 6);
}

} // namespace

Mv::LinearScale DefaultPixelScale()
{
    return Mv::LinearScale(1.0, 0.0, QStringLiteral("pixel"), QString());
}

void RemoveUnitBrackets(Mv::LinearScale& scale)
{
    QString unit = scale.getUnit();
    unit.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    scale.setUnit(unit);
}

QString ToText(const Mv::LinearScale& scale)
{
    // Put together in one block: every frame of a file writes four.
    const QString factor = ScaleNumber(scale.getFactor());
    const QString offset = ScaleNumber(scale.getOffset());
    const QString unit = scale.getUnit();
    const QString description = scale.getDescription();
    QString text;
    text.reserve(factor.size() + offset.size() + unit.size() + description.size() + 3);
    text.append(factor).append(QLatin1Char('\n')).append(offset).append(QLatin1Char('\n')).append(unit);
    text.append(QLatin1Char('\n')).append(description);
    return text;
}

int ToRecord(const Mv::LinearScale& scale, char* destination, int capacity)
{
    char numbers[64];
    const int numberLength = std::snprintf(numbers, sizeof numbers, "%g %g", scale.getFactor(), scale.getOffset());
    const QByteArray unit = scale.getUnit().toLatin1();
    const QByteArray description = scale.getDescription().toLatin1();
    const int length = numberLength + int(unit.size()) + int(description.size()) + 3;
    if (!destination || capacity < length)
        return -length;
    std::string record(numbers, std::size_t(numberLength));
    record.push_back('\0');
    record.append(unit.constData(), std::size_t(unit.size()));
    record.push_back('\0');
    record.append(description.constData(), std::size_t(description.size()));
    record.push_back('\0');
    record.copy(destination, record.size());
    return length;
}

void ApplyRecord(const char* record, std::size_t size, Mv::LinearScale& scale)
{
    if (size == 0 || record[0] == '\0')
        return;
    const char* const end = record + size;
    // The number text ends at the first NUL, or at the second line feed of the older form.
    const char* numbersEnd = record;
    bool lineFeedSeen = false;
    while (numbersEnd != end && *numbersEnd != '\0') {
        if (*numbersEnd == '\n') {
            if (lineFeedSeen)
                break;
            lineFeedSeen = true;
        }
        ++numbersEnd;
    }
    const char* p = record;
    double factor = 0.0;
    double offset = 0.0;
    if (TakeNumber(p, numbersEnd, factor)) {
        if (!TakeNumber(p, numbersEnd, offset))
            offset = 0.0;
    } else {
        factor = 0.0;
    }
    auto nextString = [&](const char*& at) {
        if (at == end)
            return QString();
        const char* stop = at;
        while (stop != end && *stop != '\0' && *stop != '\n')
            ++stop;
        const QString text = QString::fromLatin1(at, stop - at);
        at = stop == end ? end : stop + 1;
        return text;
    };
    const char* at = numbersEnd == end ? end : numbersEnd + 1;
    const QString unit = nextString(at);
    const QString description = nextString(at);
    scale.setFactor(factor);
    scale.setOffset(offset);
    scale.setUnit(unit);
    scale.setDescription(description);
    RemoveUnitBrackets(scale);
}

void ApplyText(const QString& text, Mv::LinearScale& scale)
{
    if (text.isEmpty())
        return;
    // The lines in turn, as views of the text; past the last one, none.
    qsizetype at = 0;
    auto line = [&]() -> std::optional<QStringView> {
        if (at > text.size())
            return std::nullopt;
        const qsizetype end = text.indexOf(QLatin1Char('\n'), at);
        const qsizetype stop = end < 0 ? text.size() : end;
        const QStringView view = QStringView(text).sliced(at, stop - at);
        at = stop + 1;
        return view;
    };
    const std::optional<QStringView> factor = line();
    const std::optional<QStringView> offset = line();
    const std::optional<QStringView> unit = line();
    const std::optional<QStringView> description = line();
    scale.setFactor(factor ? NumberOrZero(*factor) : 0.0);
    scale.setOffset(offset ? NumberOrZero(*offset) : 0.0);
    scale.setUnit(unit ? unit->toString() : QString());
    scale.setDescription(description ? description->toString() : QString());
    RemoveUnitBrackets(scale);
}

} // namespace ScaleForm
