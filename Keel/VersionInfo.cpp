/*
 * Answers questions about the product by asking one installed provider and converting its strings
 * for Qt. The provider must be installed before version data is queried. The name override, title
 * and placeholder image are kept apart from it, so they survive a change of provider.
 */
#include "Keel/VersionInfo.h"

#include "Keel/DefaultVersionInfoProvider.h"
#include "Keel/Exception.h"

namespace VersionInfo {

namespace {

std::shared_ptr<I_VersionInfoProvider> installedProvider;
QString productNameOverride;
QString title = QStringLiteral("Morvane App");
QString placeholderImage = QStringLiteral(":/Keel/placeholder.png");

// A copy of its own keeps the provider alive while a query uses it.
std::shared_ptr<I_VersionInfoProvider> provider()
{
    std::shared_ptr<I_VersionInfoProvider> current = installedProvider;
    RTE_VERIFY(current, QStringLiteral("Application or unit test has to define a VersionInfoProvider!"));
    return current;
}

QString text(const std::string& value)
{
    // Every byte becomes one character, so providers have to deliver Latin-1; an accented letter
    // in UTF-8 would show up as two characters.
    return QString::fromLatin1(value.data(), static_cast<qsizetype>(value.size()));
}

} // namespace

void setVersionInfoProvider(std::shared_ptr<I_VersionInfoProvider> provider)
{
    // A null pointer is accepted and uninstalls the provider; version queries then throw until
    // another is set.
    installedProvider = std::move(provider);
}

void setDefaultVersionInfoProvider()
{
    installedProvider = std::make_shared<DefaultVersionInfoProvider>();
}

QString GetComments()
{
    return text(provider()->GetComments());
}

QString GetCompanyName()
{
    return text(provider()->GetCompanyName());
}

int GetProductMajorPart()
{
    return provider()->GetProductMajorPart();
}

bool IsPrivateBuild()
{
    return provider()->IsPrivateBuild();
}

QString getBranchName()
{
    // The provider's internal name serves as the branch name.
    return text(provider()->GetInternalName());
}

QString GetProductName()
{
    // Checked before the provider is fetched, so an overridden name is available even without one.
    if (!productNameOverride.isEmpty())
        return productNameOverride;
    return text(provider()->GetProductName());
}

void SetProductName(const QString& name)
{
    productNameOverride = name;
}

QString GetProductVersion()
{
    // Holding one provider for both calls keeps the two parts from the same source.
    const auto current = provider();
    return QStringLiteral("%1.%2").arg(text(current->GetProductVersion())).arg(current->GetFilePrivatePart());
}

QString GetProductNameAndVersion()
{
    // The name honours the override, but the version still needs a provider. Version "2.4" with
    // private part 17 ends in "2.4.17".
    const auto current = provider();
    return QStringLiteral("%1 %2.%3")
        .arg(GetProductName(), text(current->GetProductVersion()))
        .arg(current->GetFilePrivatePart());
}

QString getTitle()
{
    return title;
}

void setTitle(const QString& newTitle)
{
    title = newTitle;
}

QString getPlaceholderImage()
{
    return placeholderImage;
}

void setPlaceholderImage(const QString& path)
{
    placeholderImage = path;
}

} // namespace VersionInfo
