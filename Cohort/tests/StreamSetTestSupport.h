#pragma once

// What the stream-set tests share: a repair dialog that records its calls and answers as told.

#include "StreamSetFolderBuilder.h"

#include "Cohort/RepairCorruptStreamSet.h"

#include <QString>
#include <QStringList>
#include <QVersionNumber>

namespace StreamSetTest {

class FakeRepairDialog : public SetApi::RepairCorruptStreamSetDialog
{
public:
    explicit FakeRepairDialog(bool answer = true) : answer(answer) {}

    void ShowProblems(const QStringList& messages) override
    {
        calls << QStringLiteral("ShowProblems");
        problems = messages;
    }
    bool AskForRepair() override
    {
        calls << QStringLiteral("AskForRepair");
        return answer;
    }
    void ReportWriteError(const QString& setPath, const QString& fileName) override
    {
        calls << QStringLiteral("ReportWriteError %1 %2").arg(setPath, fileName);
    }
    void ReportVersionConflict(const QString& setPath, const QVersionNumber& version) override
    {
        calls << QStringLiteral("ReportVersionConflict %1 %2").arg(setPath, version.toString());
    }
    void ReportNotRepairable(const QString& setPath) override
    {
        calls << QStringLiteral("ReportNotRepairable %1").arg(setPath);
    }
    void ReportMissingReaderPlugin(const QString& setPath, const QString& readerName) override
    {
        calls << QStringLiteral("ReportMissingReaderPlugin %1 %2").arg(setPath, readerName);
    }

    bool answer;
    QStringList calls;
    QStringList problems;
};

} // namespace StreamSetTest
