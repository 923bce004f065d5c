// Nearest-entry searches in a large sparse vector field against a plain scan of the same
// entries, in the same run. The first search builds the k-d tree and is timed on its own.
// Run by hand: bench_sparse_vector_field [scanned queries, default all 10000]
#include "Tessera/SparseVectorField.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <random>
#include <vector>

namespace {

// Times the k-d tree search of a sparse vector field and checks its answers by brute force. One
// set of random queries serves both: the tree's answers are kept by query number, then the scan
// repeats the first of those queries and compares distances. The exit code is 0 when they agree, 1
// on a disagreement and 2 for a bad argument.
constexpr std::uint64_t EntryCount = 1000000;
constexpr int SearchCount = 10000;

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Only x and y count; z is ignored. The root is left out because squared distances have the same
// order.
double SquaredDistance(const DataObjects::VectorData& entry, const QPointF& query)
{
    const double dx = double(entry.position.x) - query.x();
    const double dy = double(entry.position.y) - query.y();
    return dx * dx + dy * dy;
}

// The list position of the nearest entry, by looking at every one.
std::uint64_t Scan(const DataObjects::SparseVectorField& field, const QPointF& query)
{
    // Starting from the largest double lets the first entry win at once. The strict comparison
    // below keeps the earliest of equally near entries.
    double best = std::numeric_limits<double>::max();
    std::uint64_t nearest = 0;
    std::uint64_t i = 0;
    for (const DataObjects::VectorData& entry : field) {
        const double distance = SquaredDistance(entry, query);
        if (distance < best) {
            best = distance;
            nearest = i;
        }
        ++i;
    }
    return nearest;
}

} // namespace

int main(int argc, char** argv)
{
    // Text that is not a number becomes 0 and is rejected below. The upper limit matters because
    // the scan indexes the queries and the stored answers, which hold SearchCount items each.
    const int scanned = argc > 1 ? std::atoi(argv[1]) : SearchCount;
    if (scanned <= 0 || scanned > SearchCount) {
        std::fprintf(stderr, "scanned queries: 1 to %d\n", SearchCount);
        return 2;
    }

    // Particle-like vectors scattered over a 2048 x 2048 pixel area.
    std::mt19937 random(2101);
    std::uniform_real_distribution<float> coordinate(0.0f, 2048.0f);
    std::normal_distribution<float> displacement(0.0f, 3.0f);
    DataObjects::SparseVectorField field;
    for (std::uint64_t i = 0; i < EntryCount; ++i)
        field.addVector(Math::Point3T<float>(coordinate(random), coordinate(random), 0.0f),
                        Math::Vector3T<float>(displacement(random), displacement(random), 0.0f), i);

    std::vector<QPointF> queries;
    for (int q = 0; q < SearchCount; ++q)
        queries.emplace_back(coordinate(random), coordinate(random));

    // This search must stay the first on the field: an earlier one would build the tree outside
    // this timing and leave the build cost out.
    auto start = std::chrono::steady_clock::now();
    const std::optional<std::uint64_t> first = field.findVectorAroundPosition(queries.front());
    const double buildSeconds = SecondsSince(start);

    std::vector<std::uint64_t> found(SearchCount);
    start = std::chrono::steady_clock::now();
    // EntryCount is one past the last valid position, so it marks a search without an answer. The
    // check below tests for it before indexing the field.
    for (int q = 0; q < SearchCount; ++q)
        found[q] = field.findVectorAroundPosition(queries[q]).value_or(EntryCount);
    const double treeSeconds = SecondsSince(start);

    int disagreements = 0;
    start = std::chrono::steady_clock::now();
    for (int q = 0; q < scanned; ++q) {
        // Exact comparison of the distances works because both come from the same function on the
        // same stored values.
        const std::uint64_t nearest = Scan(field, queries[q]);
        // Ties may pick another entry; only a longer distance is a disagreement.
        if (found[q] >= EntryCount || SquaredDistance(field[found[q]], queries[q]) !=
                                          SquaredDistance(field[nearest], queries[q]))
            ++disagreements;
    }
    const double scanSeconds = SecondsSince(start);

    // Each total is divided by its own number of queries, so with 100 scanned the tree time is
    // still shared by 10000 and the scan time by 100.
    const double perTree = treeSeconds / SearchCount;
    const double perScan = scanSeconds / scanned;
    std::printf("sparse vector field: %llu entries, %d searches (%d scanned)\n",
                static_cast<unsigned long long>(EntryCount), SearchCount, scanned);
    std::printf("first search with tree build: %9.3f ms%s\n", buildSeconds * 1e3, first ? "" : " (no answer)");
    std::printf("k-d tree search:              %9.3f us per search\n", perTree * 1e6);
    std::printf("linear scan:                  %9.3f us per search\n", perScan * 1e6);
    std::printf("scan / tree:                  %9.1fx\n", perScan / perTree);
    // Tells how many linear scans take as long as the first search, a guide to when building the
    // tree pays off.
    std::printf("build / one scan:             %9.1fx\n", buildSeconds / perScan);
    std::printf("disagreements with the scan:  %d\n", disagreements);
    return disagreements == 0 ? 0 : 1;
}
