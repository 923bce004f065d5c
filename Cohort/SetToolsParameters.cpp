// Set tools for the keys of a set's ".set" file, its processing history, its marks and the
// copying of single elements.
#include "Cohort/SetTools.h"

#include "Cohort/C_Set.h"
#include "Cohort/C_SetBase.h"
#include "Cohort/CopyParameterValueSpec.h"

#include "Keel/Exception.h"
#include "Stratum/I_Buffer.h"

#include <QDateTime>

namespace SetApi {

namespace {

// Gives null for a set that does not derive from C_SetBase. The functions below take that as a set
// without keys and go on without an error.
const C_SetBase* Base(const I_Set& set)
{
    return dynamic_cast<const C_SetBase*>(&set);
}

C_SetBase* Base(I_Set& set)
{
    return dynamic_cast<C_SetBase*>(&set);
}

// Writes the mark as 1 or 0 and does not remove the key, so a mark taken back stays in the set as
// 0, which IsCorrupt and IsSuspicious read as not marked.
void Mark(I_Set& set, const std::string& key, bool on)
{
    C_SetBase* base = Base(set);
    if (!base)
        return;
    // A set marked for the first time may lack the key. It is then added first, and later calls
    // only change its value.
    if (!base->HasParameter(key))
        base->AddIntParameter(key);
    base->SetParameter(key, on ? 1 : 0);
}

} // namespace

int GetIntParameter(const I_Set& set, const std::string& key)
{
    // The 0 set here is also the answer for a set without C_SetBase, so a caller cannot tell that
    // case from a stored 0.
    int value = 0;
    if (const C_SetBase* base = Base(set))
        base->GetParameter(key, value);
    return value;
}

QString GetStringParameter(const I_Set& set, const std::string& key)
{
    QString value;
    if (const C_SetBase* base = Base(set))
        base->GetParameter(key, value);
    return value;
}

// Does not add a missing key itself, unlike AddStringParameter. The result is false for a set
// without C_SetBase, else whatever SetParameter reports.
bool SetIntParameter(I_Set& set, const std::string& key, int value)
{
    C_SetBase* base = Base(set);
    return base && base->SetParameter(key, value);
}

bool SetStringParameter(I_Set& set, const std::string& key, const QString& value)
{
    C_SetBase* base = Base(set);
    return base && base->SetParameter(key, value);
}

void AddStringParameter(I_Set& set, const std::string& key, const QString& value)
{
    // A file-based set adds the key to its ".set" file.
    if (auto* fileSet = dynamic_cast<C_Set*>(&set)) {
        fileSet->AddParameter(key, value);
        return;
    }
    C_SetBase* base = Base(set);
    if (!base)
        return;
    if (!base->HasParameter(key))
        base->AddStringParameter(key);
    base->SetParameter(key, value);
}

// Continues the history of the source and writes the whole of it to the target. With the history
// "A" and the step "B" the target gets "A", a line break, the local time, ": " and "B".
void AddProcessingInfo(const I_Set& source, const QString& step, I_Set& target)
{
    QString history = GetStringParameter(source, "bpInfoString");
    if (!history.isEmpty())
        history += u'\n';
    history += QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss: "));
    history += step.isEmpty() ? QStringLiteral("No information available.") : step;
    // A closed target is passed over without an error, and the history put together above is
    // dropped.
    if (target.IsOpen())
        AddStringParameter(target, "bpInfoString", history);
}

int GetStartIndexFromLastProcessing(const I_Set& set)
{
    return GetIntParameter(set, "SetStart");
}

int GetEndIndexFromLastProcessing(const I_Set& set)
{
    // A negative end is raised to 0, so -1 is read as 0. The start and the increment are handed
    // out as stored.
    return std::max(GetIntParameter(set, "SetEnd"), 0);
}

int GetIncrementFromLastProcessing(const I_Set& set)
{
    return GetIntParameter(set, "SetInc");
}

// The start key alone decides whether there is a range; without it the result is (0, 0, 0).
// IndexRange takes the end before the step, so start 2, increment 3 and end 11 give IndexRange(2,
// 11, 3).
RTE::IndexRange getMultiSetRangeFromLastProcessing(const I_Set& set)
{
    const C_SetBase* base = Base(set);
    int value = 0;
    if (!base || !base->GetParameter("SetSubSetStart", value))
        return RTE::IndexRange(0, 0, 0);
    const auto first = static_cast<std::uint32_t>(value);
    base->GetParameter("SetSubSetInc", value);
    const auto step = static_cast<std::uint32_t>(value);
    base->GetParameter("SetSubSetEnd", value);
    return RTE::IndexRange(first, static_cast<std::uint32_t>(value), step);
}

bool IsCorrupt(const I_Set& set)
{
    return GetIntParameter(set, "SetIsCorrupt") > 0;
}

bool IsSuspicious(const I_Set& set)
{
    return GetIntParameter(set, "SetIsSuspicious") > 0;
}

void MarkAsCorrupt(I_Set& set, bool on)
{
    Mark(set, "SetIsCorrupt", on);
}

void MarkAsSuspicious(I_Set& set, bool on)
{
    Mark(set, "SetIsSuspicious", on);
}

void CopyBuffer(I_Set& source, unsigned int sourceIndex, I_Set& target, unsigned int targetIndex,
                const CopyParameterValueSpec& spec)
{
    RTE_VERIFY(source.IsOpen(), QStringLiteral("Source set not valid"));
    RTE_VERIFY(target.IsOpen(), QStringLiteral("Destination set not valid"));
    // Between two file-based sets the buffer file itself is copied.
    const auto* fileSource = dynamic_cast<const I_FileBasedSet*>(&source);
    if (auto* fileTarget = dynamic_cast<I_FileBasedSet*>(&target); fileSource && fileTarget) {
        fileTarget->CopyBufferFromSet(*fileSource, sourceIndex, targetIndex, spec);
        return;
    }
    // With at least one side not file-based, the buffer goes through memory and spec is not used.
    // The buffer stays owned here and is freed on return, since StoreBuffer gets only the bare
    // pointer.
    const std::unique_ptr<BufferApi::I_Buffer> buffer = source.LoadBuffer(sourceIndex);
    RTE_VERIFY(buffer != nullptr, QStringLiteral("Load buffer failed."));
    target.StoreBuffer(buffer.get(), targetIndex);
}

void AppendBufferWithTitle(I_Set& set, const BufferApi::I_Buffer* buffer, const QString& title)
{
    // Storing at index getSize() appends: a set of 5 buffers gets the new one at index 5. For a
    // set other than C_Set the title is dropped.
    if (auto* fileSet = dynamic_cast<C_Set*>(&set))
        fileSet->StoreBufferWithParametersThrows(buffer, fileSet->getSize(), title, QString());
    else
        set.AppendBuffer(buffer);
}

// Null is the same as nothing, not even as another null.
bool isSameSet(const I_Set* first, const I_Set* second)
{
    return first && second && first == second && first->GetPath() == second->GetPath();
}

} // namespace SetApi
