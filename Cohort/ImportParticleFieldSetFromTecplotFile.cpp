/*
 * Converts a Tecplot point listing into a particle-field set in two passes. The first parses the
 * data lines and finds the largest time step, because the model needs its number of snapshots when
 * it is built. The second walks the parsed particles in file order, opens a track when an id first
 * appears and appends to it. The model is stored only after both passes, so a bad line leaves the
 * target untouched.
 */
#include "Cohort/ImportParticleFieldSetFromTecplotFile.h"

#include "Cohort/ParticleFieldSet.h"

#include "Keel/Exception.h"
#include "Keel/OperatingSystem/FileSystem.h"
#include "Tessera/ParticleFieldManagerV1.h"

#include <QFile>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <system_error>
#include <unordered_map>
#include <vector>

namespace SetApi {

namespace {

// Both layouts are compared with the header byte for byte, so a different blank or comma is
// refused. The quotes around the names are also what the header is later split at.
constexpr char LayoutA[] = "VARIABLES = \"x [mm]\", \"y [mm]\", \"z [mm]\", \"time step\", \"track-id\", "
                           "\"u [m/s]\", \"v [m/s]\", \"w [m/s]\"";
constexpr char LayoutB[] = "VARIABLES = \"x\" \"y\" \"z\" \"u\" \"v\" \"w\" \"|V|\" \"I\" \"Time\" \"Track\"";
constexpr unsigned int DefaultLastSnapshot = 9999999;

// A view into the file's bytes, not a copy, so the buffer must outlive it; end points one past the
// last character.
struct Line
{
    const char* begin;
    const char* end;
    std::uint64_t number;

    QString text() const { return QString::fromUtf8(begin, static_cast<qsizetype>(end - begin)); }
};

// One particle line.
struct Values
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    // The speed computed from u, v and w in layout A, the "I" column in layout B.
    float intensity = 0.0f;
    std::uint32_t timeStep = 0;
    std::uint64_t track = 0;
    // Kept so that an ordering error found in the second pass can still quote its source line.
    Line line{};
};

// Splits the text into lines at LF, without a CR before the LF.
class LineReader
{
public:
    LineReader(const char* begin, const char* end) : m_at(begin), m_end(end) {}

    bool next(Line& line)
    {
        if (m_at == m_end)
            return false;
        const char* stop = m_at;
        while (stop != m_end && *stop != '\n')
            ++stop;
        line.begin = m_at;
        // The first test keeps an empty line from looking at the byte before its start, which for
        // the first line lies outside the buffer.
        line.end = stop != m_at && stop[-1] == '\r' ? stop - 1 : stop;
        line.number = ++m_number;
        m_at = stop == m_end ? stop : stop + 1;
        return true;
    }

private:
    const char* m_at;
    const char* m_end;
    std::uint64_t m_number = 0;
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Reads the numbers of a data line one after the other; each must stand alone between blanks.
// A number may carry a sign, "+" as well as "-" (a "-" only where the value may be negative).
class NumberReader
{
public:
    explicit NumberReader(const Line& line) : m_at(line.begin), m_end(line.end) {}

    // The type of value decides what is accepted: for an unsigned type "-1" fails, and "3.0" fails
    // because reading stops at the point. A number too large for the type fails as well.
    template <class T>
    bool read(T& value)
    {
        while (m_at != m_end && isBlank(*m_at))
            ++m_at;
        // from_chars takes no "+"; what follows one must be the number without a sign of its own.
        const char* start = m_at;
        // "+5" is read as 5 and "+-5" is refused here; a lone "+" passes this test but leaves
        // from_chars nothing to read, so it fails below.
        if (start != m_end && *start == '+' && ++start != m_end && *start == '-')
            return false;
        const std::from_chars_result result = std::from_chars(start, m_end, value);
        // Rejects a number with something stuck to it: for "12ab" reading stops at "a", which is
        // neither a blank nor the end.
        if (result.ec != std::errc() || (result.ptr != m_end && !isBlank(*result.ptr)))
            return false;
        m_at = result.ptr;
        return true;
    }

    bool atEnd()
    {
        while (m_at != m_end && isBlank(*m_at))
            ++m_at;
        return m_at == m_end;
    }

private:
    const char* m_at;
    const char* m_end;
};

// The reads must follow the column order of the layout, since the reader only moves forward. On
// false, values may be partly filled and must not be used.
bool parse(const Line& line, bool layoutA, Values& values)
{
    NumberReader reader(line);
    values.line = line;
    if (!reader.read(values.x) || !reader.read(values.y) || !reader.read(values.z))
        return false;
    if (layoutA) {
        float u = 0.0f;
        float v = 0.0f;
        float w = 0.0f;
        if (!reader.read(values.timeStep) || !reader.read(values.track) || !reader.read(u) || !reader.read(v) ||
            !reader.read(w))
            return false;
        // A velocity of (3, 4, 0) gives the intensity 5.
        values.intensity = std::sqrt(u * u + v * v + w * w);
    } else {
        float ignored = 0.0f;
        // Skips u, v, w and |V|, which still have to be valid numbers for the line to count.
        for (int k = 0; k < 4; ++k)
            if (!reader.read(ignored))
                return false;
        if (!reader.read(values.intensity) || !reader.read(values.timeStep) || !reader.read(values.track))
            return false;
    }
    // A line with more columns than its layout is refused, not cut short.
    return reader.atEnd();
}

bool blankLine(const Line& line)
{
    for (const char* c = line.begin; c != line.end; ++c)
        if (!isBlank(*c))
            return false;
    return true;
}

// Description before the first "[", unit between it and the next "]".
Mv::LinearScale scaleOf(const QString& field)
{
    // "x [mm]" gives the description "x ", blank included, and the unit "mm"; "x" alone gives no
    // unit.
    const qsizetype open = field.indexOf(QLatin1Char('['));
    if (open < 0)
        return Mv::LinearScale(1.0, 0.0, QString(), field);
    const qsizetype close = field.indexOf(QLatin1Char(']'), open + 1);
    const QString unit = close < 0 ? field.mid(open + 1) : field.mid(open + 1, close - open - 1);
    return Mv::LinearScale(1.0, 0.0, unit, field.left(open));
}

void say(bool verbose, const QString& text)
{
    if (verbose)
        std::printf("%s\n", text.toLocal8Bit().constData());
}

} // namespace

void ImportParticleFieldSetFromTecplotFile(const QString& inputPath, const QString& setPath, unsigned int lastSnapshot,
                                           bool verbose)
{
    QFile file(inputPath);
    RTE_VERIFY(RTE::FileSystem::OpenToRead(file), QStringLiteral("Can't open tecplot file ") + inputPath);
    const QByteArray bytes = file.readAll();
    file.close();
    LineReader lines(bytes.constData(), bytes.constData() + bytes.size());
    Line title{};
    Line variables{};
    lines.next(title);
    lines.next(variables);
    // An input with fewer than two lines leaves variables with null pointers; the header is then
    // empty and is refused as unknown.
    const QByteArray header(variables.begin, variables.begin == nullptr ? 0 : variables.end - variables.begin);
    const bool layoutA = header == LayoutA;
    if (!layoutA && header != LayoutB)
        RTE_THROW(RTE::Exception, QStringLiteral("Unknown tecplot variables order: ") + QString::fromUtf8(header));
    const QStringList fields = QString::fromUtf8(header).split(QLatin1Char('"'));
    for (const QString& field : fields)
        say(verbose, field);
    const unsigned int last = lastSnapshot == 0 ? DefaultLastSnapshot : lastSnapshot;

    say(verbose, QStringLiteral("Detecting number of snapshots..."));
    std::vector<Values> particles;
    // The LF count includes the two header lines, so it suffices even when the last line has no
    // LF, and the vector need not grow.
    particles.reserve(static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')));
    std::uint32_t largest = 0;
    Line line{};
    while (lines.next(line)) {
        if (blankLine(line))
            continue;
        Values values;
        if (!parse(line, layoutA, values))
            RTE_THROW(RTE::Exception,
                      QStringLiteral("Can't read tecplot data line %1: ").arg(line.number) + line.text());
        // Ends the reading for good: with a limit of 5 and the steps 4, 6, 5 only the 4 is taken.
        // Later lines are not even checked.
        if (values.timeStep > last)
            break;
        // Every snapshot up to the largest time step is written as at least its 16-byte info; a time
        // step is taken only while that stays in proportion to the input.
        if (values.timeStep >= static_cast<std::uint64_t>(bytes.size()))
            RTE_THROW(RTE::Exception, QStringLiteral("Time step %1 of tecplot data line %2 is out of proportion to "
                                                     "the file of %3 bytes")
                                          .arg(values.timeStep)
                                          .arg(line.number)
                                          .arg(bytes.size()));
        largest = std::max(largest, values.timeStep);
        particles.push_back(values);
        if (particles.size() % 100 == 0)
            say(verbose, QStringLiteral("Snapshot detection - reading line %1").arg(particles.size()));
    }
    say(verbose, QStringLiteral("Found snapshots: %1").arg(largest));

    // Time steps count from 0, so a largest step of 4 needs 5 snapshots.
    DataObjects::ParticleFieldManagerV1 model(largest + 1, 1.0, 0.0);
    // Splitting at the quotes puts the names at odd positions: 0 is the text before the first
    // quote, 1 is x, 2 the separator, 3 is y and 5 is z.
    model.SetScaleX(scaleOf(fields.value(1)));
    model.SetScaleY(scaleOf(fields.value(3)));
    model.SetScaleZ(scaleOf(fields.value(5)));
    say(verbose, QStringLiteral("Reading particles..."));
    // Maps the ids of the file to track indices of the model: the ids 17, 4, 17 go to the tracks
    // 0, 1, 0.
    std::unordered_map<std::uint64_t, std::uint64_t> trackOfId;
    std::uint64_t count = 0;
    for (const Values& values : particles) {
        const auto found = trackOfId.find(values.track);
        std::uint64_t index = 0;
        if (found == trackOfId.end()) {
            // Has to be read before the track is created, while the count still equals the new
            // track's index.
            index = model.TrackCount();
            model.CreateNewTrack(values.timeStep);
            trackOfId.emplace(values.track, index);
        } else {
            index = found->second;
        }
        DataObjects::ParticleTrackV1& track = model.GetDirectTrackAccess(index);
        // A track that starts at step 3 and holds two particles takes only step 5 next, so gaps,
        // repeats and steps back all fail. The sum is formed in 64 bits so that it cannot wrap.
        if (values.timeStep != std::uint64_t(track.GetFirstSnapshotIndex()) + track.GetNumberOfParticles())
            RTE_THROW(RTE::Exception, QStringLiteral("Particle of track %1 not in order at tecplot data line %2: ")
                                              .arg(index)
                                              .arg(values.line.number) +
                                          values.line.text());
        model.AppendParticleToTrack(track, values.x, values.y, values.z, values.intensity);
        if (++count % 100 == 0)
            say(verbose, QStringLiteral("Reading particle of line %1").arg(count));
    }
    say(verbose, QStringLiteral("Number of snapshots: %1").arg(largest));
    say(verbose, QStringLiteral("Number of tracks: %1").arg(model.TrackCount()));
    say(verbose, QStringLiteral("Writing particle set: ") + setPath);
    C_ParticleFieldSet::Store(setPath, model, 0);
}

} // namespace SetApi
