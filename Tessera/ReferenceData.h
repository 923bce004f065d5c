#pragma once

#include "Trellis/LinearScale.h"

#include <QList>
#include <QString>

#include <cstddef>
#include <vector>

namespace DataObjects {

// The shared axis of a set of plot lines: raw values under one linear scale whose
// description is the axis's content. Lookups by value compare exactly.
class ReferenceData
{
public:
    ReferenceData(const Mv::LinearScale& scale, std::size_t length);
    ReferenceData(const QString& content = QString(), const QString& unit = QString(), std::size_t length = 0);

    QString GetContent() const;
    void SetContent(QString content);
    QString GetUnit() const;
    Mv::LinearScale GetScale() const;
    std::size_t GetLength() const;
    void Resize(std::size_t length);
    // Removes the values; the scale stays.
    void Clear();

    double GetUnscaledValue(std::size_t index) const;
    double GetScaledValue(std::size_t index) const;
    void SetUnscaledValue(std::size_t index, double value);
    void SetScaledValue(std::size_t index, double value);
    QList<double> GetUnscaledValues() const;
    QList<double> GetScaledValues() const;
    void SetUnscaledValues(const QList<double>& values);
    void SetUnscaledValues(const std::vector<double>& values);
    void SetScaledValues(const QList<double>& values);
    void SetScaledValues(const std::vector<double>& values);
    void AppendUnscaledValue(double value);
    // Divides by the factor directly, so a factor of 0 stores an infinity or NaN.
    void AppendScaledValue(double value);

    bool ContainsUnscaledValue(double value) const;
    bool ContainsScaledValue(double value) const;
    std::size_t GetIndexOfUnscaledValue(double value) const;
    std::size_t GetIndexOfScaledValue(double value) const;
    // The value itself, or the smallest larger double that the axis does not hold.
    double GetUniqueUnscaledValue(double value) const;

private:
    bool IsValidIndex(std::size_t index) const;
    void CheckIndex(std::size_t index) const;

    QList<double> m_values;
    Mv::LinearScale m_scale;
};

} // namespace DataObjects
