#pragma once

#include <QString>

namespace SetApi {

// How the file name of a buffer copied between sets is formed: from the target index alone, with
// the parameter name and value of the source file name, or with the value of one named parameter.
class CopyParameterValueSpec
{
public:
    enum CopyMode : int {
        NoParameter = 0,
        ParameterFromFileName = 1,
        SpecifiedParameter = 2,
    };

    CopyParameterValueSpec();
    // A name goes with SpecifiedParameter only: RTE::VerificationFailed otherwise.
    CopyParameterValueSpec(CopyMode mode, const QString& name);

    CopyMode GetCopyMode() const;
    QString GetSpecifiedParameterName() const;

private:
    CopyMode m_mode = NoParameter;
    QString m_name;
};

} // namespace SetApi
