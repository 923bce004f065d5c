#pragma once

#include <QList>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace SetApi {

// Long set titles make long paths: a set can take the first characters of its title followed by
// "~" and a two-digit number unique in its folder, its full title recorded under "SetTitle" in
// its own ".set" file; unshortening gives it that title back. A sub-set of a multi-set changes
// its name only after the multi-set accepted the new name.
class SetNameShortening
{
public:
    struct Result
    {
        // Old name to new name, relative to the folder of the call, levels joined by "/".
        std::map<QString, QString> newNames;
        std::vector<QString> failedNames;
    };

    // The number of UTF-16 code units of a title a shortened name keeps; 8 at load.
    static int getLimit();
    static void setLimit(int limit);

    // The new path of the set; empty when nothing was to be done or the multi-set declined; no
    // value when the name change failed.
    static std::optional<QString> shorten(const QString& folder, const QString& title);
    // The sets of the folder (with includeFolderSet the folder's own set), each after the sets in
    // its folder; excluded titles and shortened ones are left alone with their contents.
    static Result shortenRecursive(const QString& folder, const QList<QString>& excluded, bool includeFolderSet);
    static Result unshorten(const QString& path, bool includePathSet);
    static bool isShortened(const QString& setPath);
    static void cleanSetTitle(const QString& setPath);
};

} // namespace SetApi
