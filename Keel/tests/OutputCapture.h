/*
 * Two scoped recorders for tests. The first points the descriptors of standard output and standard
 * error at a temporary file and installs its own Qt message handler, then undoes both and reads
 * the file back. The second only installs a handler and sorts messages by category. A Qt handler
 * is a plain function without a context argument, so both reach their data through static members.
 * Each puts back the handler it found, so nested objects must end in reverse order of creation.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

// Collects what the code under test writes to standard output, standard error and Qt's
// message handler while the object lives; text() ends the capture.
class OutputCapture
{
public:
    OutputCapture()
    {
        // Text still buffered from earlier must reach the old targets first, or it would land in
        // the capture.
        flushAll();
        // The duplicates keep the original targets open until finish() points the descriptors back
        // at them.
        m_savedOut = dup(STDOUT_FILENO);
        m_savedErr = dup(STDERR_FILENO);
        m_file = std::tmpfile();
        if (m_file)
        {
            dup2(fileno(m_file), STDOUT_FILENO);
            dup2(fileno(m_file), STDERR_FILENO);
        }
        messages().clear();
        m_previousHandler = qInstallMessageHandler(&OutputCapture::collect);
    }

    ~OutputCapture() { finish(); }

    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;

    // Everything written, the Qt messages first; "<no capture>" when redirecting failed.
    QString text()
    {
        finish();
        return m_text;
    }

private:
    static QStringList& messages()
    {
        static QStringList collected;
        return collected;
    }

    static void collect(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        messages() << message;
    }

    static void flushAll()
    {
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);
    }

    // Runs once, from text() or the destructor, whichever comes first; a second run would close
    // the descriptors twice.
    void finish()
    {
        if (m_finished)
            return;
        m_finished = true;
        // Must come before the descriptors are switched back, or buffered text would go to the
        // real output instead of the file.
        flushAll();
        qInstallMessageHandler(m_previousHandler);
        dup2(m_savedOut, STDOUT_FILENO);
        dup2(m_savedErr, STDERR_FILENO);
        close(m_savedOut);
        close(m_savedErr);
        if (!m_file)
        {
            m_text = QStringLiteral("<no capture>");
            return;
        }
        QByteArray bytes;
        // The duplicated descriptors share one file offset, which the writes have left at the end.
        std::rewind(m_file);
        char buffer[4096];
        std::size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof(buffer), m_file)) > 0)
            bytes.append(buffer, static_cast<qsizetype>(got));
        std::fclose(m_file);
        m_text = messages().join(QLatin1Char('\n')) + QString::fromUtf8(bytes);
    }

    int m_savedOut = -1;
    int m_savedErr = -1;
    std::FILE* m_file = nullptr;
    QtMessageHandler m_previousHandler = nullptr;
    bool m_finished = false;
    QString m_text;
};

// Collects the messages logged in one category while the object lives; logs of other categories
// nested inside it collect their own.
class CategoryLog
{
public:
    explicit CategoryLog(const char* category)
        : m_category(category)
        , m_outer(innermost())
    {
        innermost() = this;
        m_previousHandler = qInstallMessageHandler(&CategoryLog::collect);
    }

    ~CategoryLog()
    {
        qInstallMessageHandler(m_previousHandler);
        innermost() = m_outer;
    }

    CategoryLog(const CategoryLog&) = delete;
    CategoryLog& operator=(const CategoryLog&) = delete;

    QStringList lines() const { return m_lines; }

private:
    static CategoryLog*& innermost()
    {
        static CategoryLog* log = nullptr;
        return log;
    }

    // Walks from the innermost log outwards, so two nested logs of the same category both get the
    // message. Messages without a matching log are dropped and not passed to the previous handler.
    static void collect(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        for (CategoryLog* log = innermost(); log; log = log->m_outer)
            if (context.category && QByteArray(context.category) == log->m_category)
                log->m_lines << message;
    }

    QByteArray m_category;
    CategoryLog* m_outer;
    QtMessageHandler m_previousHandler = nullptr;
    QStringList m_lines;
};
