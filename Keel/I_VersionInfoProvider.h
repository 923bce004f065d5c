/*
 * Separates version data from the code that asks for it: an implementation answers const queries,
 * and the interface itself holds no state. The file and the product version each come as four
 * numbers and as a text, flags tell the kind of build, and the rest are descriptive texts. Nothing
 * here ties these answers together, so an implementation must itself keep a version's numbers and
 * its text in step.
 */
#pragma once

#include <string>

// The version data of the application, one operation per field of a version resource.
// The application (or a test) installs one through VersionInfo::setVersionInfoProvider.
class I_VersionInfoProvider
{
public:
    virtual ~I_VersionInfoProvider() = default;

    virtual int GetFileMajorPart() const = 0;
    virtual int GetFileMinorPart() const = 0;
    virtual int GetFileBuildPart() const = 0;
    virtual int GetFilePrivatePart() const = 0;
    virtual int GetProductMajorPart() const = 0;
    virtual int GetProductMinorPart() const = 0;
    virtual int GetProductBuildPart() const = 0;
    virtual int GetProductPrivatePart() const = 0;
    virtual bool IsDebug() const = 0;
    virtual bool IsPatched() const = 0;
    virtual bool IsPreRelease() const = 0;
    virtual bool IsPrivateBuild() const = 0;
    virtual bool IsSpecialBuild() const = 0;
    virtual std::string GetComments() const = 0;
    virtual std::string GetCompanyName() const = 0;
    virtual std::string GetFileDescription() const = 0;
    virtual std::string GetFileVersion() const = 0;
    virtual std::string GetInternalName() const = 0;
    virtual std::string GetLegalNotice() const = 0;
    virtual std::string GetLegalTrademarks() const = 0;
    virtual std::string GetExecutableName() const = 0;
    virtual std::string GetPrivateBuild() const = 0;
    virtual std::string GetProductName() const = 0;
    virtual std::string GetProductVersion() const = 0;
    virtual std::string GetSpecialBuild() const = 0;
};
