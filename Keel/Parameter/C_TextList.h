#pragma once

#include "Keel/Parameter/C_Node.h"

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace RTE::Parameter {

// An ordered list of texts.
class C_TextList : public C_Node
{
    Q_OBJECT

public:
    C_TextList();
    ~C_TextList() override;

    bool operator==(const C_Node& other) const override;
    std::string dump() const override;
    QString GetTypeName() const override;
    void CopyValues(std::shared_ptr<C_Node> source) override;

    virtual bool operator!=(const C_Node& other) const;

    std::size_t GetSize() const;
    // An empty text for an index at or beyond the size.
    QString GetValue(std::size_t index) const;
    std::vector<QString> GetValues() const;
    // The index must be below the size; otherwise the index error is raised.
    void SetValue(std::size_t index, const QString& value);
    void SetValue(const QString& value, std::size_t index);
    void SetValues(const std::vector<QString>& values);
    void SetSize(std::size_t size, const QString& fill);
    // The texts joined with single spaces, as Latin-1; reading splits at every single space.
    std::string ValuesToString() const;
    void ValuesToString(const std::string& text);

    static QString GetStaticTypeName();

    static const QString EditorLineEdit;
    static const QString EditorListView;
    static const QString EditorTreeView;

Q_SIGNALS:
    void ValueChanged(std::vector<QString> values);

protected:
    void NotifyValueChangedWithValue() override;

private:
    std::vector<QString> m_values;
};

std::ostream& operator<<(std::ostream& stream, const C_TextList& node);

std::shared_ptr<C_TextList> CreateTextList(const QString& name, std::size_t size, const QString& label,
                                           const QString& description, E_AccessMode accessMode,
                                           const QString& value, const QString& editor);

std::shared_ptr<C_TextList> CastToTextList(std::shared_ptr<C_Node> node);

} // namespace RTE::Parameter
