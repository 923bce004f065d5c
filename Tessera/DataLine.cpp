/*
 * Keeps a plot line as parallel lists of raw values, valid flags and errors, addressed by one
 * index. Scaled access converts through the line's scale and then uses the unscaled methods, so
 * checks and storage stay in one place. Appending ends in AppendRaw, which relies on its callers
 * for checks. While errors are on, the error list is as long as the value list; while they are off
 * it may be shorter, and SetHasErrors closes the gap.
 */
#include "Tessera/DataLine.h"

#include "Tessera/PlotValues.h"

#include "Keel/Exception.h"

#include <QObject>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace DataObjects {

const QString DataLine::TYPE_TAG = QStringLiteral("Type");
const QString DataLine::SOURCE_TAG = QStringLiteral("Source");

namespace {

const QString noErrorsMessage = QStringLiteral("Plotline has no errors.");
const QString negativeErrorMessage = QStringLiteral("The error must not be negative.");
const QString negativeErrorsMessage = QStringLiteral("Errors must not be negative.");

QString UncertaintyOf(const QString& description)
{
    return QObject::tr("Uncertainty of ") + description;
}

// NaN passes: only a number below 0 is refused in a list.
template <class List>
void CheckNoErrorBelowZero(const List& errors)
{
    // An empty list passes, and so does -0.0, which does not compare below 0.
    RTE_VERIFY(std::none_of(errors.begin(), errors.end(), [](double e) { return e < 0.0; }), negativeErrorsMessage);
}

template <class List>
QList<double> ToQList(const List& values)
{
    return QList<double>(values.begin(), values.end());
}

QList<bool> FlagsOf(const std::vector<unsigned char>& flags)
{
    QList<bool> result;
    result.reserve(qsizetype(flags.size()));
    for (unsigned char flag : flags)
        result.append(flag != 0);
    return result;
}

} // namespace

// The other constructors delegate to this one. Entries start as 0.0 and invalid, under a scale of
// factor 1 and offset 0 whose description is the content. The error description stays empty here,
// so the first SetScale can fill it.
DataLine::DataLine(const QString& content, const QList<QString>& tags, std::size_t length, bool hasErrors)
    : m_tags(tags), m_values(qsizetype(length), 0.0), m_valid(qsizetype(length), false), m_hasErrors(hasErrors),
      m_scale(1.0, 0.0, QString(), content)
{
    if (hasErrors)
        m_errors.resize(qsizetype(length), 0.0);
}

DataLine::DataLine(const QString& content, const QString& unit, const QList<QString>& tags, std::size_t length,
                   bool hasErrors)
    : DataLine(content, tags, length, hasErrors)
{
    m_scale.setUnit(unit);
}

DataLine::DataLine(const Mv::LinearScale& scale, const QList<QString>& tags, std::size_t length, bool hasErrors)
    : DataLine(scale.getDescription(), tags, length, hasErrors)
{
    m_scale.set(scale);
    // This text is not empty even for an empty description, so a later SetScale leaves it alone.
    m_errorDescription = UncertaintyOf(scale.getDescription());
}

QString DataLine::GetContent() const
{
    return m_scale.getDescription();
}

void DataLine::SetContent(const QString& content)
{
    // Content has no field of its own: it is the scale's description, the same text that
    // SetValueDescription writes. The error description does not follow it.
    m_scale.setDescription(content);
}

void DataLine::SetValueDescription(const QString& description)
{
    m_scale.setDescription(description);
}

QString DataLine::GetUnit() const
{
    return m_scale.getUnit();
}

void DataLine::SetUnit(const QString& unit)
{
    m_scale.setUnit(unit);
}

Mv::LinearScale DataLine::GetScale() const
{
    return m_scale;
}

void DataLine::SetScale(const Mv::LinearScale& scale)
{
    m_scale.set(scale);
    // After the first fill, later scales keep the old text. Clearing it with SetErrorDescription
    // lets the next SetScale derive it again.
    if (m_errorDescription.isEmpty())
        m_errorDescription = UncertaintyOf(scale.getDescription());
}

Mv::LinearScale DataLine::GetErrorScale() const
{
    // An error is a width, so the offset must not shift it and a negative factor must not turn it
    // negative. This matches what ScaleError does to the stored errors.
    return Mv::LinearScale(std::abs(m_scale.getFactor()), 0.0, m_scale.getUnit(), m_errorDescription);
}

void DataLine::SetErrorDescription(const QString& description)
{
    m_errorDescription = description;
}

void DataLine::SetHasErrors(bool hasErrors)
{
    // Turning errors off only hides them: the list is kept, so turning them on again brings back
    // the stored numbers.
    m_hasErrors = hasErrors;
    if (hasErrors)
        m_errors.resize(m_values.size(), 0.0);
}

std::size_t DataLine::GetLength() const
{
    return std::size_t(m_values.size());
}

void DataLine::Resize(std::size_t length)
{
    // All three lists change together. Shrinking drops the tail, and new entries are 0.0, invalid
    // and without uncertainty. The error list is resized even while errors are off.
    m_values.resize(qsizetype(length), 0.0);
    m_valid.resize(qsizetype(length), false);
    m_errors.resize(qsizetype(length), 0.0);
}

void DataLine::AddTag(const QString& tag)
{
    m_tags.append(tag);
}

void DataLine::SetTagList(const QList<QString>& tags)
{
    m_tags = tags;
}

QList<QString> DataLine::GetTagList() const
{
    return m_tags;
}

QString DataLine::GetTagContent(const QString& key) const
{
    // Escaping keeps special characters in the key literal: "a.b" finds "a.b=1" but not "axb=1".
    // Anchoring makes the whole tag match, so a key inside a longer word is not found. A tag with
    // nothing after the equals sign is passed over, and a later one can still match. Without a
    // match the result is an empty string.
    const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QRegularExpression::escape(key) + QStringLiteral("=.{1,}")));
    const QString prefix = key + QLatin1Char('=');
    for (const QString& tag : m_tags) {
        if (pattern.match(tag).hasMatch())
            return QString(tag).remove(prefix, Qt::CaseSensitive);
    }
    return QString();
}

QString DataLine::GetTypeTagContent() const
{
    return GetTagContent(TYPE_TAG);
}

QString DataLine::GetSourceTagContent() const
{
    return GetTagContent(SOURCE_TAG);
}

bool DataLine::IsIndexValid(std::size_t index) const
{
    // The index is unsigned, so a negative number passed by a caller arrives as a huge one and is
    // refused too.
    return index < GetLength();
}

void DataLine::CheckIndex(std::size_t index) const
{
    if (!IsIndexValid(index))
        RTE_THROW(RTE::OutOfRangeError, QStringLiteral("data line index"));
}

void DataLine::CheckHasErrors() const
{
    RTE_VERIFY(m_hasErrors, noErrorsMessage);
}

double DataLine::ScaleError(double raw) const
{
    // With a factor of -2, a raw error of 0.5 becomes 0.5 * 2 = 1.0.
    return std::abs(raw * std::abs(m_scale.getFactor()));
}

double DataLine::UnscaleError(double scaled) const
{
    return std::abs(scaled / std::abs(m_scale.getFactor()));
}

double DataLine::GetUnscaledValue(std::size_t index) const
{
    CheckIndex(index);
    return m_values[qsizetype(index)];
}

double DataLine::GetScaledValue(std::size_t index) const
{
    CheckIndex(index);
    return m_scale.getScaled(m_values[qsizetype(index)]);
}

bool DataLine::IsValid(std::size_t index) const
{
    CheckIndex(index);
    return m_valid[qsizetype(index)];
}

double DataLine::GetUnscaledError(std::size_t index) const
{
    // This check comes first because CheckIndex tests against the number of values, and the error
    // list is sure to be that long only while errors are on. A line without errors therefore
    // reports that, even for a bad index.
    CheckHasErrors();
    CheckIndex(index);
    return m_errors[qsizetype(index)];
}

double DataLine::GetScaledError(std::size_t index) const
{
    CheckHasErrors();
    CheckIndex(index);
    return ScaleError(m_errors[qsizetype(index)]);
}

QList<double> DataLine::GetUnscaledValues() const
{
    // QList is implicitly shared, so this is cheap, and changing the returned list does not touch
    // the line.
    return m_values;
}

QList<double> DataLine::GetScaledValues() const
{
    return ConvertedValues(m_values, [this](double value) { return m_scale.getScaled(value); });
}

QList<bool> DataLine::GetValidFlags() const
{
    return m_valid;
}

QList<double> DataLine::GetUnscaledErrors() const
{
    CheckHasErrors();
    return m_errors;
}

QList<double> DataLine::GetScaledErrors() const
{
    CheckHasErrors();
    return ConvertedValues(m_errors, [this](double error) { return ScaleError(error); });
}

void DataLine::SetUnscaledValue(std::size_t index, double value)
{
    CheckIndex(index);
    m_values[qsizetype(index)] = value;
}

void DataLine::SetValid(std::size_t index, bool valid)
{
    CheckIndex(index);
    m_valid[qsizetype(index)] = valid;
}

void DataLine::SetUnscaledError(std::size_t index, double error)
{
    CheckHasErrors();
    CheckIndex(index);
    // Written as >= so that NaN fails as well; the list check lets NaN through.
    RTE_VERIFY(error >= 0.0, negativeErrorMessage);
    m_errors[qsizetype(index)] = error;
}

void DataLine::SetUnscaled(std::size_t index, double value, bool valid)
{
    CheckIndex(index);
    m_values[qsizetype(index)] = value;
    m_valid[qsizetype(index)] = valid;
    // The old error belonged to the replaced value, so it is reset to 0 rather than kept.
    if (m_hasErrors)
        m_errors[qsizetype(index)] = 0.0;
}

void DataLine::SetUnscaled(std::size_t index, double value, double error, bool valid)
{
    CheckHasErrors();
    CheckIndex(index);
    // All checks stand before the first write, so a refused call leaves value, flag and error as
    // they were.
    RTE_VERIFY(error >= 0.0, negativeErrorMessage);
    m_values[qsizetype(index)] = value;
    m_valid[qsizetype(index)] = valid;
    m_errors[qsizetype(index)] = error;
}

void DataLine::SetScaledValue(std::size_t index, double value)
{
    // Only the number changes; the flag and the error of the entry stay.
    SetUnscaledValue(index, m_scale.getUnscaled(value));
}

void DataLine::SetScaledError(std::size_t index, double error)
{
    SetUnscaledError(index, UnscaleError(error));
}

void DataLine::SetScaled(std::size_t index, double value, bool valid)
{
    SetUnscaled(index, m_scale.getUnscaled(value), valid);
}

void DataLine::SetScaled(std::size_t index, double value, double error, bool valid)
{
    SetUnscaled(index, m_scale.getUnscaled(value), UnscaleError(error), valid);
}

// Checks nothing itself: values and flags must have equal length, and errors may be given only
// with that same length and while errors are on. Otherwise the lists drift apart and an index no
// longer means one entry.
void DataLine::AppendRaw(const QList<double>& values, const QList<bool>& flags, const QList<double>* errors)
{
    m_values.append(values);
    m_valid.append(flags);
    // Without given errors the list is filled up to the new value count: 3 entries plus 2 new ones
    // make 5, the last two with error 0. While errors are off it does not grow.
    if (errors != nullptr)
        m_errors.append(*errors);
    else if (m_hasErrors)
        m_errors.resize(m_values.size(), 0.0);
}

void DataLine::AppendUnscaled(double value, bool valid)
{
    AppendRaw({value}, {valid}, nullptr);
}

void DataLine::AppendUnscaled(double value, double error, bool valid)
{
    CheckHasErrors();
    RTE_VERIFY(error >= 0.0, negativeErrorMessage);
    const QList<double> errors{error};
    AppendRaw({value}, {valid}, &errors);
}

void DataLine::AppendUnscaled(const QList<double>& values, bool valid)
{
    AppendRaw(values, QList<bool>(values.size(), valid), nullptr);
}

void DataLine::AppendUnscaled(const std::vector<double>& values, bool valid)
{
    AppendUnscaled(ToQList(values), valid);
}

void DataLine::AppendUnscaled(const QList<double>& values, const QList<double>& errors)
{
    CheckHasErrors();
    RTE_VERIFY(values.size() == errors.size(), QStringLiteral("The values and errors do not have the same size."));
    CheckNoErrorBelowZero(errors);
    // This overload takes no flags, so every appended value counts as valid.
    AppendRaw(values, QList<bool>(values.size(), true), &errors);
}

void DataLine::AppendUnscaled(const std::vector<double>& values, const std::vector<double>& errors)
{
    AppendUnscaled(ToQList(values), ToQList(errors));
}

void DataLine::AppendUnscaled(const std::vector<double>& values, const std::vector<unsigned char>& flags)
{
    // The lengths must be compared here, since AppendRaw appends both lists as they come.
    RTE_VERIFY(values.size() == flags.size(), QStringLiteral("The values and flags do not have the same size."));
    AppendRaw(ToQList(values), FlagsOf(flags), nullptr);
}

void DataLine::AppendUnscaled(const std::vector<double>& values, const std::vector<unsigned char>& flags,
                              const std::vector<double>& errors)
{
    CheckHasErrors();
    RTE_VERIFY(flags.size() == values.size() && errors.size() == values.size(),
               QStringLiteral("The values, flags and errors do not have the same size."));
    CheckNoErrorBelowZero(errors);
    const QList<double> rawErrors = ToQList(errors);
    AppendRaw(ToQList(values), FlagsOf(flags), &rawErrors);
}

// A template so that QList and std::vector share one conversion. It is private and used only by
// methods in this source file, so its definition can stay here rather than in the header.
template <class List>
QList<double> DataLine::UnscaledValuesOf(const List& values) const
{
    return ConvertedValues(values, [this](double value) { return m_scale.getUnscaled(value); });
}

template <class List>
QList<double> DataLine::UnscaledErrorsOf(const List& errors) const
{
    return ConvertedValues(errors, [this](double error) { return UnscaleError(error); });
}

void DataLine::AppendScaled(double value, bool valid)
{
    AppendUnscaled(m_scale.getUnscaled(value), valid);
}

void DataLine::AppendScaled(double value, double error, bool valid)
{
    // Must run before the conversion: UnscaleError returns a magnitude, so an error of -1 would
    // reach the check in AppendUnscaled as a positive number.
    RTE_VERIFY(error >= 0.0, negativeErrorMessage);
    AppendUnscaled(m_scale.getUnscaled(value), UnscaleError(error), valid);
}

void DataLine::AppendScaled(const QList<double>& values, bool valid)
{
    AppendUnscaled(UnscaledValuesOf(values), valid);
}

void DataLine::AppendScaled(const std::vector<double>& values, bool valid)
{
    AppendUnscaled(UnscaledValuesOf(values), valid);
}

void DataLine::AppendScaled(const QList<double>& values, const QList<double>& errors)
{
    AppendUnscaled(UnscaledValuesOf(values), UnscaledErrorsOf(errors));
}

void DataLine::AppendScaled(const std::vector<double>& values, const std::vector<double>& errors)
{
    AppendUnscaled(UnscaledValuesOf(values), UnscaledErrorsOf(errors));
}

void DataLine::AppendScaled(const std::vector<double>& values, const std::vector<unsigned char>& flags)
{
    const QList<double> raw = UnscaledValuesOf(values);
    // The conversion yields a QList, while the overload with flags takes vectors, so the values
    // are copied back. That overload also compares the lengths.
    AppendUnscaled(std::vector<double>(raw.begin(), raw.end()), flags);
}

void DataLine::AppendScaled(const std::vector<double>& values, const std::vector<unsigned char>& flags,
                            const std::vector<double>& errors)
{
    // Tested on the scaled numbers, because the conversion below removes the sign. Whether the
    // line has errors and whether the three lengths agree is tested afterwards in AppendUnscaled,
    // before anything is appended.
    CheckNoErrorBelowZero(errors);
    const QList<double> raw = UnscaledValuesOf(values);
    const QList<double> rawErrors = UnscaledErrorsOf(errors);
    AppendUnscaled(std::vector<double>(raw.begin(), raw.end()), flags,
                   std::vector<double>(rawErrors.begin(), rawErrors.end()));
}

} // namespace DataObjects
