#pragma once

#include "Keel/OpenManualError.h"

#include <QString>

#include <functional>

class QUrl;

namespace RTE {

// Opens the product's documentation. The host derives from this class, sets the three
// functions and keeps one instance alive: the object constructed last is the current one,
// and destroying any instance leaves none.
class ApplicationManuals
{
public:
    using ExtractFunction = std::function<void(const QString& manual)>;
    using OpenChapterInApplicationManualFunction = std::function<void(const QString& chapter)>;
    using OpenChapterInManualFunction =
        std::function<OpenManualError::Info(const QString& manual, const QString& chapter, bool)>;
    using UrlOpener = std::function<bool(const QUrl& url)>;

    ApplicationManuals();
    ApplicationManuals(const ApplicationManuals& other);
    ApplicationManuals& operator=(const ApplicationManuals& other);
    virtual ~ApplicationManuals();

    // Hand the request to the current object's functions; nothing happens without them.
    static void open(const QString& manual, const QString& chapter);
    static void open(const QString& chapter);
    static OpenManualError::Info openHardwareManual(const QString& manual);

    // Shows a PDF manual, at the named destination where the reader can be steered there, or an
    // HTML help file, at an anchor through the URL opener.
    static OpenManualError::Info display(const QString& file, const QString& destination, const UrlOpener& opener);

protected:
    void setExtractFunction(ExtractFunction function);
    void setOpenChapterInApplicationManualFunction(OpenChapterInApplicationManualFunction function);
    void setOpenChapterInManualFunction(OpenChapterInManualFunction function);

private:
    ExtractFunction m_extract;
    OpenChapterInApplicationManualFunction m_openChapterInApplicationManual;
    OpenChapterInManualFunction m_openChapterInManual;
};

} // namespace RTE
