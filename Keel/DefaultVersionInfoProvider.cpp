/*
 * Answers every version query with a constant, so the results are the same on each call and say
 * nothing about the program file that is running. The numbers, flags and texts are separate
 * literals that nothing keeps in step; a change to one has to be carried over to its counterparts
 * by hand.
 */
#include "Keel/DefaultVersionInfoProvider.h"

// The numeric parts are all 0 and agree with the "0.0.0" of GetFileVersion and GetProductVersion,
// which spell out three of the four parts.
int DefaultVersionInfoProvider::GetFileMajorPart() const { return 0; }
int DefaultVersionInfoProvider::GetFileMinorPart() const { return 0; }
int DefaultVersionInfoProvider::GetFileBuildPart() const { return 0; }
int DefaultVersionInfoProvider::GetFilePrivatePart() const { return 0; }
int DefaultVersionInfoProvider::GetProductMajorPart() const { return 0; }
int DefaultVersionInfoProvider::GetProductMinorPart() const { return 0; }
int DefaultVersionInfoProvider::GetProductBuildPart() const { return 0; }
int DefaultVersionInfoProvider::GetProductPrivatePart() const { return 0; }
bool DefaultVersionInfoProvider::IsDebug() const { return false; }
bool DefaultVersionInfoProvider::IsPatched() const { return false; }
bool DefaultVersionInfoProvider::IsPreRelease() const { return false; }
// This flag and the next are the only ones set; GetPrivateBuild and GetSpecialBuild give the texts
// that go with them.
bool DefaultVersionInfoProvider::IsPrivateBuild() const { return true; }
bool DefaultVersionInfoProvider::IsSpecialBuild() const { return true; }
std::string DefaultVersionInfoProvider::GetComments() const { return "Default Comment"; }
std::string DefaultVersionInfoProvider::GetCompanyName() const { return "Morvane GmbH"; }
std::string DefaultVersionInfoProvider::GetFileDescription() const { return "Morvane App executable"; }
std::string DefaultVersionInfoProvider::GetFileVersion() const { return "0.0.0"; }
// Empty, as are the trademarks, so code that displays it must cope with a blank text.
std::string DefaultVersionInfoProvider::GetInternalName() const { return {}; }
std::string DefaultVersionInfoProvider::GetLegalNotice() const
{
    return "Copyright (C) Morvane GmbH. All rights reserved.";
}
std::string DefaultVersionInfoProvider::GetLegalTrademarks() const { return {}; }
// A fixed text, not the name of the running file, so it cannot be used to find the program on
// disk.
std::string DefaultVersionInfoProvider::GetExecutableName() const { return "Unknown.exe"; }
std::string DefaultVersionInfoProvider::GetPrivateBuild() const { return "Master"; }
std::string DefaultVersionInfoProvider::GetProductName() const { return "Morvane App"; }
std::string DefaultVersionInfoProvider::GetProductVersion() const { return "0.0.0"; }
std::string DefaultVersionInfoProvider::GetSpecialBuild() const { return "Developer"; }
