#pragma once

// The whole ".set" text: a comment line, then groups ("#GROUP <name>") of parameter lines
// "<name> = <value>;". Values are typed by their text; see SetFileParser.cpp for the rules.

#include "Cohort/ParameterValue.h"

#include <QByteArray>
#include <QString>

#include <vector>

class QTextStream;

namespace SetApi {

class ParameterGroup
{
public:
    QString name;
    ParameterList parameters;
};

class SetFileParser
{
public:
    // Reads the stream from its position to its end; throws RTE::VerificationFailed when the
    // stream is at its end already.
    explicit SetFileParser(QTextStream& stream);
    // Reads the file when it opens; a missing file gives an empty parser that Write() creates.
    explicit SetFileParser(const QString& path);
    SetFileParser(const SetFileParser&) = default;
    SetFileParser& operator=(const SetFileParser&) = default;
    // Writes the file when the parser was changed.
    ~SetFileParser();

    QString GetComment() const { return m_comment; }
    void SetComment(const QString& comment) { m_comment = comment; }
    std::vector<QString> GetGroupNames() const;
    // The number of groups, not of parameters.
    unsigned long long GetParameterCount() const { return m_groups.size(); }
    ParameterList GetParameters(const QString& group) const;
    ParameterValue GetValue(const QString& name) const;
    bool ParameterExists(const QString& name) const;
    bool GroupExists(const QString& group) const;
    bool IsModified() const { return m_modified; }

    void AppendParameter(const QString& group, const QString& name, const ParameterValue& value);
    void AppendParameter(const QString& group, const QString& name, const QString& value);
    void AppendParameter(const QString& group, const QString& name, const QList<QString>& value);
    void AppendParameter(const QString& group, const QString& name, const std::vector<int>& value);
    void AppendParameter(const QString& group, const QString& name, const std::vector<double>& value);
    void AppendParameter(const QString& group, const QString& name, const std::vector<QString>& value);
    void AppendParameter(const QString& group, const QString& name, int value);
    void AppendParameter(const QString& group, const QString& name, double value);

    void SetValue(const QString& name, const ParameterValue& value);
    void SetValue(const QString& name, const QString& value);
    void SetValue(const QString& name, const QList<QString>& value);
    void SetValue(const QString& name, const std::vector<int>& value);
    void SetValue(const QString& name, const std::vector<double>& value);
    void SetValue(const QString& name, const std::vector<QString>& value);
    void SetValue(const QString& name, int value);
    void SetValue(const QString& name, double value);

    void RemoveParameter(const QString& name);

    void Write(QTextStream& stream);
    // Writes beside the file and puts the new file in its place; when that fails the old file
    // stays and so does the modified flag. False when there is no path or the write failed.
    bool Write();

    // The text of a value as a parameter line holds it.
    static QString ValueText(const ParameterValue& value);
    // The value that a parameter line's value text stands for.
    static ParameterValue ClassifyValue(const QString& text);

private:
    void Parse(const QString& text);
    QString Text() const;
    void CheckName(const QString& name) const;

    std::vector<ParameterGroup> m_groups;
    QString m_comment;
    QString m_path;
    bool m_modified = false;
};

} // namespace SetApi
