/*
 * Forwards requests for manuals to functions that the host has set, and shows a given manual file
 * on the desktop. The static open functions and openHardwareManual reach the host through
 * currentManuals. Independently of that object, display picks a way by file type: the shell, a URL
 * opener for an anchor in a help file, or a PDF reader that is started and then steered to a
 * destination over DDE. An empty Info stands for no error.
 */
#include "Keel/ApplicationManuals.h"

#include "Keel/DDEClientFor3rdParty.h"
#include "Keel/DesktopPlatform.h"

#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QUrl>

namespace RTE {

namespace {

using Private::DesktopPlatform;
using Private::desktopPlatform;

// Refers to the current object without owning it; null while there is none, which the static
// functions check before use.
ApplicationManuals* currentManuals = nullptr;

// With the pause before the first try, a reader that doesn't answer is waited for at most 31 times
// 100 ms, about 3.1 seconds, plus the time of the tries themselves.
constexpr int attempts = 30;
constexpr std::chrono::milliseconds attemptPause{100};

OpenManualError::Info failure(int code, const QString& message)
{
    return {code, message};
}

// Above 31 the shell started the program.
OpenManualError::Info fromShellResult(int result)
{
    if (result > DesktopPlatform::NoAssociation || result == DesktopPlatform::FileNotFound)
        return {};
    if (result == DesktopPlatform::PathNotFound)
        return failure(5, QObject::tr("HTML-Error: Path not found"));
    if (result == DesktopPlatform::InvalidProgram)
        return failure(5, QObject::tr("HTML-Error: Invalid execution file"));
    // The remaining low values keep their number in the text: a missing association gives
    // "HTML-Error 31".
    return failure(4, QObject::tr("HTML-Error %1").arg(result));
}

std::string latin1(const QString& text)
{
    return text.toLatin1().toStdString();
}

// Texts that go into a DDE command must not end its quoted arguments or the command itself.
bool fitsIntoDdeCommand(const QString& text)
{
    return !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('['))
        && !text.contains(QLatin1Char(']'));
}

// One try to steer the running reader to the destination; true when the tries are over.
bool steerReader(DDEClientFor3rdParty& client, const QString& program, const QString& document,
                 const QString& destination, OpenManualError::Info& result)
{
    if (program.contains(QLatin1String("SUMATRA"), Qt::CaseInsensitive)) {
        // No answer yet means that the reader may still be starting, so false asks the caller for
        // another try.
        if (!client.test("sumatra", "control"))
            return false;
        QString path = document;
        // The caller passes native separators; in this command the path goes out with forward
        // slashes.
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        const QString command = QStringLiteral("[GotoNamedDest(\"%1\",\"%2\")]").arg(path, destination);
        // A command that fails after the reader has answered isn't repeated: the error is kept in
        // result and the tries end.
        if (!client.execute("sumatra", "control", latin1(command)))
            result = failure(4, client.lastError());
        return true;
    }
    // The service name carries the major version: a program with ACRO in its path and version 11
    // is addressed as acroviewR11, other Adobe programs with acroviewA. Names registered on the
    // system replace both parts.
    const bool acrobat = program.contains(QLatin1String("ACRO"), Qt::CaseInsensitive);
    QByteArray service = (acrobat ? QByteArray("acroviewR") : QByteArray("acroviewA"))
        + QByteArray::number(desktopPlatform().programMajorVersion(program));
    QByteArray topic = "control";
    QByteArray registeredService, registeredTopic;
    if (desktopPlatform().acrobatDdeNames(registeredService, registeredTopic)) {
        service = registeredService;
        topic = registeredTopic;
    }
    if (!client.test(service.toStdString(), topic.toStdString()))
        return false;
    // The result of opening the document is not looked at; only the jump that follows decides
    // whether an error is reported.
    client.execute(service.toStdString(), topic.toStdString(),
                   latin1(QStringLiteral("[DocOpen(\"%1\")]").arg(document)));
    if (!client.execute(service.toStdString(), topic.toStdString(),
                        latin1(QStringLiteral("[DocGoToNameDest(\"%1\",\"%2\")]").arg(document, destination))))
        result = failure(4, client.lastError());
    return true;
}

} // namespace

ApplicationManuals::ApplicationManuals()
{
    currentManuals = this;
}

// Takes over the three functions only; currentManuals stays as it was.
ApplicationManuals::ApplicationManuals(const ApplicationManuals& other)
    : m_extract(other.m_extract),
      m_openChapterInApplicationManual(other.m_openChapterInApplicationManual),
      m_openChapterInManual(other.m_openChapterInManual)
{
}

ApplicationManuals& ApplicationManuals::operator=(const ApplicationManuals& other)
{
    m_extract = other.m_extract;
    m_openChapterInApplicationManual = other.m_openChapterInApplicationManual;
    m_openChapterInManual = other.m_openChapterInManual;
    return *this;
}

ApplicationManuals::~ApplicationManuals()
{
    currentManuals = nullptr;
}

void ApplicationManuals::setExtractFunction(ExtractFunction function)
{
    m_extract = std::move(function);
}

void ApplicationManuals::setOpenChapterInApplicationManualFunction(OpenChapterInApplicationManualFunction function)
{
    m_openChapterInApplicationManual = std::move(function);
}

void ApplicationManuals::setOpenChapterInManualFunction(OpenChapterInManualFunction function)
{
    m_openChapterInManual = std::move(function);
}

void ApplicationManuals::open(const QString& manual, const QString& chapter)
{
    // The host's answer is dropped, since this call has no result; openHardwareManual is the one
    // that returns it.
    if (currentManuals && currentManuals->m_openChapterInManual)
        currentManuals->m_openChapterInManual(manual, chapter, true);
}

void ApplicationManuals::open(const QString& chapter)
{
    if (currentManuals && currentManuals->m_openChapterInApplicationManual)
        currentManuals->m_openChapterInApplicationManual(chapter);
}

OpenManualError::Info ApplicationManuals::openHardwareManual(const QString& manual)
{
    if (!currentManuals || !currentManuals->m_openChapterInManual)
        return failure(1, QObject::tr("ApplicationManuals not configured or not existing."));
    if (manual.isEmpty())
        return failure(2, QString());
    // Extraction is optional and comes first, so that the host can provide the file before it is
    // asked to open it.
    if (currentManuals->m_extract)
        currentManuals->m_extract(manual);
    return currentManuals->m_openChapterInManual(manual, QString(), false);
}

OpenManualError::Info ApplicationManuals::display(const QString& file, const QString& destination,
                                                  const UrlOpener& opener)
{
    DesktopPlatform& desktop = desktopPlatform();
    // Compares in upper case, so Guide.Pdf counts as a PDF too.
    const bool pdf = file.right(4).toUpper() == QLatin1String(".PDF");
    if (!pdf && destination.isEmpty())
        return fromShellResult(desktop.openDocument(file));

    QString program;
    // The program is needed for both remaining ways: its absence is reported as code 5, and for a
    // PDF its path decides whether the reader can be steered.
    if (desktop.findProgram(file, program) <= DesktopPlatform::NoAssociation) {
        if (pdf)
            return failure(5, QObject::tr("There is no viewer for pdf files (e.g. Acrobat Reader) registered in "
                                          "your system!\nPlease install a pdf viewer to read NoRix manuals."));
        return failure(5, QObject::tr("There is no browser for htm(l) files registered in your system!\nPlease "
                                      "install a browser to view NoRix help files."));
    }

    if (!pdf) {
        // A file URL needs a full path, so a relative one is resolved against the working
        // directory.
        QUrl url = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
        url.setFragment(QLatin1Char('#') + destination, QUrl::TolerantMode);
        if (opener)
            opener(url);
        return {};
    }

    const QString document = QDir::toNativeSeparators(file);
    const bool steerable = program.contains(QLatin1String("ACRO"), Qt::CaseInsensitive)
        || program.contains(QLatin1String("ADOBE"), Qt::CaseInsensitive)
        || program.contains(QLatin1String("SUMATRA"), Qt::CaseInsensitive);
    // Without a destination, or with a reader that has no known DDE commands, the document is just
    // opened at its start.
    if (destination.isEmpty() || !steerable)
        return fromShellResult(desktop.startProgram(program, document));

    // Checked before the program starts, so a refused text doesn't leave a reader window behind.
    if (!fitsIntoDdeCommand(document) || !fitsIntoDdeCommand(destination))
        return failure(4, QObject::tr("The manual's path or destination holds a character that cannot be passed "
                                      "to the PDF viewer."));
    if (desktop.startProgram(program, document) <= DesktopPlatform::NoAssociation)
        return {};
    // Stays empty when no try gets through: the document is then open without the jump, and no
    // error is reported.
    OpenManualError::Info result;
    DDEClientFor3rdParty client;
    desktop.sleep(attemptPause);
    for (int attempt = 0; attempt < attempts; ++attempt) {
        // True ends the loop after a jump as well as after a failed command; only an unanswered
        // test leads to another pause.
        if (steerReader(client, program, document, destination, result))
            break;
        desktop.sleep(attemptPause);
    }
    return result;
}

} // namespace RTE
