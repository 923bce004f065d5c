#pragma once

#include "Tessera/AttributesContainer.h"

#include "Trellis/LinearScale.h"

#include <QList>
#include <QPointF>
#include <QString>

#include <vector>

namespace DataObjects {

// One line of raw values along an axis: value i sits at index i mapped through the x
// scale and is shown through the y scale. Carries an id, a title and attributes of its own.
class ProfileData
{
public:
    // Walks the positions: the x scale applied to the index, with the raw value.
    class ProfileDataIterator
    {
    public:
        ProfileDataIterator(const ProfileData& profile, int index);
        ProfileDataIterator(const ProfileDataIterator& other) = default;
        ProfileDataIterator& operator=(const ProfileDataIterator& other) = default;

        // Compares the indices only.
        bool operator!=(const ProfileDataIterator& other) const { return m_index != other.m_index; }
        // The index must be below the value count.
        QPointF operator*() const;
        ProfileDataIterator& operator++();

    private:
        const ProfileData* m_profile;
        int m_index;
    };

    ProfileData();
    ProfileData(const ProfileData& other);
    ProfileData(ProfileData&& other) noexcept;
    ProfileData(const Mv::LinearScale& xScale, const std::vector<double>& values, const Mv::LinearScale& yScale);
    ProfileData(const Mv::LinearScale& xScale, std::vector<double>&& values, const Mv::LinearScale& yScale);
    ProfileData(const Mv::LinearScale& xScale, const QList<double>& values, const Mv::LinearScale& yScale);
    ~ProfileData();

    ProfileData& operator=(const ProfileData& other);
    ProfileData& operator=(ProfileData&& other) noexcept;

    // Same scales, values (a NaN equals nothing) and title; id and attributes take no part.
    bool operator==(const ProfileData& other) const;
    bool operator!=(const ProfileData& other) const { return !(*this == other); }

    // Both scales applied at index i, NaN included; i must be below the value count.
    QPointF operator[](int i) const;

    void AppendData(const QList<double>& values);
    void AppendData(const std::vector<double>& values);
    void AppendData(double value);

    // Replace values and both scales; id, title and attributes stay.
    void SetData(const Mv::LinearScale& xScale, const std::vector<double>& values, const Mv::LinearScale& yScale);
    void SetData(const Mv::LinearScale& xScale, std::vector<double>&& values, const Mv::LinearScale& yScale);
    void SetData(const Mv::LinearScale& xScale, const QList<double>& values, const Mv::LinearScale& yScale);
    // No values and default scales; id, title and attributes stay.
    void ClearData();

    // The scaled points of every value that is not NaN, in index order.
    QList<QPointF> GetData() const;
    QList<double> GetUnscaledYValues() const;
    const std::vector<double>& GetYValues() const { return m_values; }
    std::vector<double>& GetYValues() { return m_values; }

    Mv::LinearScale GetXScale() const { return m_xScale; }
    Mv::LinearScale GetYScale() const { return m_yScale; }
    void SetXScale(const Mv::LinearScale& scale);
    void SetYScale(const Mv::LinearScale& scale);

    QString GetId() const { return m_id; }
    void SetId(QString id);

    // The title, or the y axis title when there is none.
    QString GetTitle() const;
    void SetTitle(const QString& title);
    // The scale's description, followed by " [label]" when its unit has a label.
    QString GetTitleForXData() const;
    QString GetTitleForYData() const;

    int GetSize() const { return static_cast<int>(m_values.size()); }
    bool IsEmpty() const { return m_values.empty(); }

    ProfileDataIterator begin() const;
    ProfileDataIterator end() const;

    Attributes& getAttributes() { return m_attributes; }
    const Attributes& getAttributes() const { return m_attributes; }
    void setAttributes(const Attributes& attributes);

private:
    std::vector<double> m_values;
    Mv::LinearScale m_xScale;
    Mv::LinearScale m_yScale;
    QString m_id;
    QString m_title;
    AttributesContainer m_attributes;
};

} // namespace DataObjects
