/*
 * Turns a typed list of numbers and ranges into flags per index, and turns such flags back into
 * ranges. ParseRangeStatements cleans the text, sorts the statements into inclusions and
 * exclusions and checks them against the bounds; ParseRangeString then paints the inclusions and
 * clears the exclusions. Parsing finishes before the caller's vector is touched, so a text that
 * throws leaves it as it was. ConvertBoolVectorToRangeVector goes the other way and needs the
 * singles as well as the marks to keep lone numbers apart from runs.
 */
#include "Keel/ParseRangeString.h"

#include "Keel/Exception.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace RTE {

namespace Private {

namespace {

const QString InvalidStatements = QStringLiteral("ParseRangeString: Range string contains invalid range statements");

// Qt's reading of a decimal number (0 when it does not fit), then made zero-based in wrapping arithmetic.
unsigned int Index(const QString& digits, unsigned int base)
{
    // With base 1 the text "0" gives 0 - 1 = 4294967295, which the upper bound then rejects unless
    // the maximum itself is that large.
    return digits.toUInt() - base;
}

bool Outside(unsigned int index, unsigned int minimum, unsigned int maximum)
{
    // Both bounds are inclusive and compared with zero-based indices, also for one-based text:
    // with maximum 9, a one-based "10" becomes 9 and passes.
    return index < minimum || index > maximum;
}

} // namespace

RangeStatements ParseRangeStatements(const QString& text, unsigned int minimum, unsigned int maximum, bool oneBased)
{
    // Equal bounds pass and allow exactly one index. The check comes before the one for empty
    // text, so reversed bounds throw even when there is nothing to parse.
    if (maximum < minimum)
        RTE_THROW(VerificationFailed, QStringLiteral("ParseRangeString: Min index must be smaller than max index."));
    RangeStatements statements;
    if (text.isEmpty())
        return statements;

    static const QRegularExpression whitespace(QStringLiteral("\\s"));
    static const QRegularExpression single(QStringLiteral("^([0-9]+)$"));
    static const QRegularExpression upTo(QStringLiteral("^(-[0-9]+)$"));
    static const QRegularExpression from(QStringLiteral("^([0-9]+-)$"));
    static const QRegularExpression between(QStringLiteral("^([0-9]+)-([0-9]+)$"));

    QString cleaned = text;
    // Blanks go before the split, so they do not separate numbers: "1 2" is read as 12.
    cleaned.remove(whitespace);
    cleaned.replace(QLatin1Char(';'), QLatin1Char(','));
    QStringList inclusions;
    QStringList exclusions;
    // Empty parts are dropped, so "1,,3," holds two statements. Each part is a copy because
    // removing the "!" changes it in place.
    for (QString part : cleaned.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (part.startsWith(QLatin1Char('!')))
            exclusions << part.remove(QLatin1Char('!'));
        else
            inclusions << part;
    }

    const unsigned int base = oneBased ? 1 : 0;
    for (const QString& part : inclusions) {
        if (const QRegularExpressionMatch m = single.match(part); m.hasMatch()) {
            const unsigned int n = Index(m.captured(1), base);
            if (Outside(n, minimum, maximum))
                RTE_THROW(OutOfRangeError, InvalidStatements);
            // Only this form counts as a single; "5-5" covers one index too but is stored with the
            // flag false.
            statements.inclusions.push_back({n, n, true});
        } else if (upTo.match(part).hasMatch()) {
            const unsigned int n = Index(part.mid(1), base);
            if (Outside(n, minimum, maximum))
                RTE_THROW(OutOfRangeError, InvalidStatements);
            statements.inclusions.push_back({minimum, n, false});
        } else if (from.match(part).hasMatch()) {
            const unsigned int n = Index(part.chopped(1), base);
            if (Outside(n, minimum, maximum))
                RTE_THROW(OutOfRangeError, InvalidStatements);
            statements.inclusions.push_back({n, maximum, false});
        } else if (const QRegularExpressionMatch m = between.match(part); m.hasMatch()) {
            const unsigned int a = Index(m.captured(1), base);
            const unsigned int b = Index(m.captured(2), base);
            // Ordering the ends lets a reversed range work: a one-based "5-2" gives 4 and 1,
            // stored as 1 to 4.
            const unsigned int low = std::min(a, b);
            const unsigned int high = std::max(a, b);
            if (Outside(low, minimum, maximum) || Outside(high, minimum, maximum))
                RTE_THROW(OutOfRangeError, InvalidStatements);
            statements.inclusions.push_back({low, high, false});
        } else {
            // Reached by parts that fit none of the four patterns, such as "1-2-3", "a" or a bare
            // "-".
            RTE_THROW(Exception, InvalidStatements);
        }
    }
    for (const QString& part : exclusions) {
        const QRegularExpressionMatch m = single.match(part);
        // An exclusion must be one plain number; "!2-4" arrives here as "2-4" and throws.
        if (!m.hasMatch())
            RTE_THROW(Exception, InvalidStatements);
        const unsigned int n = Index(m.captured(1), base);
        if (Outside(n, minimum, maximum))
            RTE_THROW(Exception, InvalidStatements);
        statements.exclusions.push_back(n);
    }
    return statements;
}

} // namespace Private

std::vector<bool> ParseRangeString(const QString& text, unsigned int minimum, unsigned int maximum,
                                   std::vector<bool>& singles, bool oneBased)
{
    const Private::RangeStatements statements = Private::ParseRangeStatements(text, minimum, maximum, oneBased);
    // The maximum is widened before 1 is added, because the sum could wrap to 0 in unsigned int.
    const std::size_t count = std::size_t(maximum) + 1;
    std::vector<bool> result(count, false);
    singles.assign(count, false);
    // For a one-based "1-5,8,!3" the inclusions mark 0 to 4 and 7, index 7 is also a single, and
    // the exclusion clears 2, which leaves 0, 1, 3, 4 and 7.
    for (const auto& inclusion : statements.inclusions) {
        for (std::size_t i = inclusion.first; i <= inclusion.last; ++i)
            result[i] = true;
        if (inclusion.single)
            singles[inclusion.first] = true;
    }
    // Exclusions win wherever they stand; a single stays marked as one.
    for (const unsigned int n : statements.exclusions)
        result[n] = false;
    return result;
}

std::vector<bool> ParseRangeString(const QString& text, unsigned int minimum, unsigned int maximum, bool oneBased)
{
    std::vector<bool> singles;
    return ParseRangeString(text, minimum, maximum, singles, oneBased);
}

std::vector<RangeT<unsigned int>> ConvertBoolVectorToRangeVector(const std::vector<bool>& marks, unsigned int first,
                                                                 unsigned int last, const std::vector<bool>& singles)
{
    std::vector<RangeT<unsigned int>> ranges;
    bool open = false;
    unsigned int runStart = 0;
    // Ends the current run, if there is one. Without an open run the argument goes unused, so
    // index - 1 may wrap at index 0 without effect.
    const auto close = [&](unsigned int end) {
        if (open)
            ranges.emplace_back(runStart, end);
        open = false;
    };
    // Marks 0, 1, 3, 4 and 7 with 7 as a single give 0-1, 3-4 and 7-7. If first is greater than
    // last, the result is empty.
    for (std::size_t a = first; a <= last; ++a) {
        const auto index = static_cast<unsigned int>(a);
        if (marks.at(a) && !singles.at(a)) {
            if (!open) {
                open = true;
                runStart = index;
            }
            // No unmarked index follows the last one, so a run that reaches it has to be closed
            // here.
            if (index == last)
                close(last);
        } else if (marks.at(a)) {
            // A single cuts the run around it: marks 1 to 4 with 3 as a single give 1-2, 3-3 and
            // 4-4.
            close(index - 1);
            ranges.emplace_back(index, index);
        } else {
            // A single that an exclusion cleared also lands here, since its mark is false, and
            // counts as a gap.
            close(index - 1);
        }
    }
    return ranges;
}

std::vector<RangeT<unsigned int>> ConvertBoolVectorToRangeVector(const std::vector<bool>& marks, unsigned int first,
                                                                 unsigned int last)
{
    // With no singles set, neighbouring marks always merge into one run.
    return ConvertBoolVectorToRangeVector(marks, first, last, std::vector<bool>(marks.size(), false));
}

} // namespace RTE
