#pragma once

#include "Keel/I_VersionInfoProvider.h"

#include <QString>

#include <memory>

// The product's name, version and build data from the installed provider, and the window
// title and placeholder image of the application. Queries of version data without a
// provider throw VerificationFailed.
namespace VersionInfo {

void setVersionInfoProvider(std::shared_ptr<I_VersionInfoProvider> provider);
void setDefaultVersionInfoProvider();

QString GetComments();
QString GetCompanyName();
int GetProductMajorPart();
bool IsPrivateBuild();
QString getBranchName();

// The override when one is set, else the provider's name.
QString GetProductName();
// An empty name switches back to the provider's.
void SetProductName(const QString& name);
// "<product version>.<file private part>"
QString GetProductVersion();
// "<product name> <product version>.<file private part>"
QString GetProductNameAndVersion();

QString getTitle();
void setTitle(const QString& title);
// A Qt resource path of a greyscale logo unless set otherwise.
QString getPlaceholderImage();
void setPlaceholderImage(const QString& path);

} // namespace VersionInfo
