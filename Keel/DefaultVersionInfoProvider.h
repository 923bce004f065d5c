/*
 * Declares an implementation of I_VersionInfoProvider that adds no fields of its own. Its queries
 * are const and take no arguments, so they can be called in any order.
 */
#pragma once

#include "Keel/I_VersionInfoProvider.h"

// Version data of a developer build without a version resource of its own.
class DefaultVersionInfoProvider : public I_VersionInfoProvider
{
public:
    // The file version and the product version are reported separately, each in four parts from
    // major down to private.
    int GetFileMajorPart() const override;
    int GetFileMinorPart() const override;
    int GetFileBuildPart() const override;
    int GetFilePrivatePart() const override;
    int GetProductMajorPart() const override;
    int GetProductMinorPart() const override;
    int GetProductBuildPart() const override;
    int GetProductPrivatePart() const override;
    bool IsDebug() const override;
    bool IsPatched() const override;
    bool IsPreRelease() const override;
    bool IsPrivateBuild() const override;
    bool IsSpecialBuild() const override;
    // The texts are returned by value, so a caller may keep them after the provider is gone.
    std::string GetComments() const override;
    std::string GetCompanyName() const override;
    std::string GetFileDescription() const override;
    std::string GetFileVersion() const override;
    std::string GetInternalName() const override;
    std::string GetLegalNotice() const override;
    std::string GetLegalTrademarks() const override;
    std::string GetExecutableName() const override;
    std::string GetPrivateBuild() const override;
    std::string GetProductName() const override;
    std::string GetProductVersion() const override;
    std::string GetSpecialBuild() const override;
};
