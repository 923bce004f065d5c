#pragma once

#include "Cohort/C_DataSetParameter.h"
#include "Cohort/C_SetBase.h"

namespace SetApi {

// A set kind known only by its identifier: a ".set" file with type, time, title and identifier
// beside an empty folder. Every element operation keeps the set base's refusal.
class GenericSet : public C_SetBase
{
public:
    GenericSet();
    GenericSet(const GenericSet& other);
    GenericSet(GenericSet&& other) noexcept;
    GenericSet& operator=(const GenericSet& other);
    GenericSet& operator=(GenericSet&& other) noexcept;
    ~GenericSet() override;

    // "SetIdentifier"; empty when it is not a text.
    QString GetTypeIdentifier() const override;
    QString GetPath() const override;
    // "SetTitle", else the last element of the path.
    QString GetTitle() const override;
    bool IsOpen() const override;
    void Close() override;

    // Writes the ".set" file of the prepared name (RTE::FileWriteError when it cannot be
    // written), empties an existing folder of its data files and creates the folder.
    void CreateSet(const QString& path, const QString& title, const QString& identifier);
    // Reads path + ".set"; the set stays closed when the file cannot be read.
    void OpenSet(const QString& path);

private:
    QString m_path;
    bool m_open = false;
    C_DataSetParameter m_parameters;
};

std::unique_ptr<I_Set> CreateGenericSet(const QString& path, const QString& title, const QString& identifier);
std::unique_ptr<I_Set> OpenGenericSet(const QString& path);

namespace Private {

// Registers one generic kind with the set factory.
void registerGenericSetKind(const QString& identifier);

} // namespace Private

} // namespace SetApi
