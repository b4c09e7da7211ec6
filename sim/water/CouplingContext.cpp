// The coupling's walk over the bodies and their rays, with what it keeps from
// one body and one step to the next.
#include "sim/water/CouplingContext.h"

#include <algorithm>
#include <cstring>

#include "sim/rigidbody/AbstractSimulator.h"
#include "sim/rigidbody/RigidBody.h"
#include "sim/water/WaterSimulator.h"

namespace physics {
namespace water {

namespace {

// The water at a ray's grid position (gx, gz). When the three grids are laid out
// alike (always, for the simulator's own grids) the neighbours and weights are
// found once for all three.
class WaterUnderRay final : public coupling::RayWater {
public:
    WaterUnderRay(const WaterSimulator& water, const flow::Sampler& grids, bool alike, float gx, float gz)
        : water(water), grids(grids), alike(alike), gx(gx), gz(gz)
    {
    }

    float surface() override { return sample(water.mSurface); }
    float velocityX() override { return sample(water.mVelocityX); }
    float velocityZ() override { return sample(water.mVelocityZ); }

private:
    float sample(const Array2D<float>& grid)
    {
        if (!alike) return water.interpolate(grid, gx, gz);
        if (grids.empty) return 0.0f;
        if (!located) {
            point = grids.locate(gx, gz);
            located = true;
        }
        return flow::Sampler::blend(grid.data, point);
    }

    const WaterSimulator& water;
    const flow::Sampler& grids;
    const bool alike;
    const float gx, gz;
    bool located = false;
    flow::Sampler::Point point;
};

// Mesh bodies whose footprint covers more rays than this walk the tree ray by ray.
constexpr long long maxLatticeRays = 1 << 20;

// A body whose footprint covers more rays than sixteen lattices (far more than
// any body the water's domain can hold) is probed beyond each edge of the lattice
// by at most maxOuterLines columns, and rows, of rays: each outer ray stands for a
// run of its neighbours and carries their forces. So one coupling costs at most
// sixteen lattices of rays and forces per body, whatever its size; every smaller
// body is probed ray by ray as the lattice has it.
constexpr long long maxBodyRays = 16LL * 257 * 257;
constexpr long long maxOuterLines = 128;

}  // namespace

void CouplingContext::RayLines::set(int first, int last, int n, int cells, float size, bool runs)
{
    world.clear();
    grid.clear();
    node.clear();
    weight.clear();
    auto add = [&](long long i, long long runLength) {
        const coupling::RayLine line = coupling::rayLine(int(i), n, cells, size);
        world.push_back(line.world);
        grid.push_back(line.grid);
        node.push_back(line.node);
        weight.push_back(double(runLength));
    };
    // Lines from..to (inclusive) beyond an edge: each one, or runs of them each
    // probed by its middle line.
    auto addOuter = [&](long long from, long long to) {
        const long long count = to - from + 1;
        const long long run = !runs || count <= maxOuterLines ? 1 : (count + maxOuterLines - 1) / maxOuterLines;
        for (long long i = from; i <= to; i += run) {
            const long long length = std::min(run, to - i + 1);
            add(i + (length - 1) / 2, length);
        }
    };
    if (first < 0) addOuter(first, std::min(last, -1));
    if (latticeN != n || latticeCells != cells || std::memcmp(&latticeSize, &size, sizeof size) != 0) {
        latticeWorld.clear();
        latticeGrid.clear();
        latticeNode.clear();
        for (int i = 0; i <= coupling::latticeLast; ++i) {
            const coupling::RayLine line = coupling::rayLine(i, n, cells, size);
            latticeWorld.push_back(line.world);
            latticeGrid.push_back(line.grid);
            latticeNode.push_back(line.node);
        }
        latticeN = n;
        latticeCells = cells;
        latticeSize = size;
    }
    for (int i = std::max(first, 0); i <= std::min(last, coupling::latticeLast); ++i) {
        world.push_back(latticeWorld[std::size_t(i)]);
        grid.push_back(latticeGrid[std::size_t(i)]);
        node.push_back(latticeNode[std::size_t(i)]);
        weight.push_back(1.0);
    }
    if (last > coupling::latticeLast) addOuter(std::max(first, coupling::latticeLast + 1), last);
}

void CouplingContext::coupleBodies(WaterSimulator& water)
{
    std::fill(water.mScratch.data, water.mScratch.data + water.mScratch.size(), 0.0f);
    const RayWaterGrids grids{water.sampler(water.mSurface), water.mVelocityX.width == water.mSurface.width &&
                                                                 water.mVelocityX.height == water.mSurface.height &&
                                                                 water.mVelocityZ.width == water.mSurface.width &&
                                                                 water.mVelocityZ.height == water.mSurface.height};
    rigidbody::AbstractSimulator& bodies = *water.mRigidBodySimulator;
    for (unsigned b = 0; b < bodies.getNumBodies(); ++b) {
        coupling::BodyProbe probe;
        coupling::RayRange range;
        if (coupling::probeBody(bodies.getBody(b), water.mSize, probe) &&
            coupling::rayRange(probe, water.mSize, water.mMaxSurface, range))
            probeRays(water, probe, range, grids);
    }
    coupling::pushOutDisplacedWater(water);
}

// The rays' lines (world and grid coordinates, and the grid node, of each column
// and each row) are worked out once for the body; a mesh body's rays are cast
// together when the lattice allows it, else each walks the tree.
void CouplingContext::probeRays(WaterSimulator& water, const coupling::BodyProbe& probe,
                                const coupling::RayRange& range, const RayWaterGrids& grids)
{
    const bool runs =
        ((long long)range.iLast - range.iFirst + 1) * ((long long)range.kLast - range.kFirst + 1) > maxBodyRays;
    mRayColumns.set(range.iFirst, range.iLast, water.mNx, water.mScratch.width, water.mSize, runs);
    mRayRows.set(range.kFirst, range.kLast, water.mNz, water.mScratch.height, water.mSize, runs);
    const std::size_t columns = mRayColumns.world.size(), rows = mRayRows.world.size();

    const auto* mesh = probe.body->shapeType == rigidbody::SHAPE_TRIANGLE_MESH
                           ? static_cast<const rigidbody::TriangleMeshBody*>(probe.body)
                           : nullptr;
    const bool castTogether = mesh && (long long)columns * (long long)rows <= maxLatticeRays &&
                              mMeshRays.prepare(*mesh->meshTree, probe.toBody, probe.bodyUp, coupling::rayStartHeight,
                                                mRayColumns.world, mRayRows.world);
    for (std::size_t row = 0; row < rows; ++row)
        for (std::size_t column = 0; column < columns; ++column) pushRay(water, probe, column, row, castTogether, grids);
}

void CouplingContext::pushRay(WaterSimulator& water, const coupling::BodyProbe& probe, std::size_t column,
                              std::size_t row, bool castTogether, const RayWaterGrids& grids)
{
    const coupling::RayLine x{mRayColumns.world[column], mRayColumns.grid[column], mRayColumns.node[column]};
    const coupling::RayLine z{mRayRows.world[row], mRayRows.grid[row], mRayRows.node[row]};
    const Ray ray = coupling::latticeRay(x, z);
    Vector3 hits[coupling::maxMeshHits];
    unsigned count = 0;
    if (castTogether) count = mMeshRays.cast(int(column), int(row), hits, coupling::maxMeshHits);
    else if (probe.body->shapeType == rigidbody::SHAPE_TRIANGLE_MESH) count = coupling::castMeshRay(probe, ray, hits);

    WaterUnderRay under(water, grids.surface, grids.alike, x.grid, z.grid);
    coupling::RayPush push;
    if (!coupling::pushOfRay(probe, ray, hits, count, under, push)) return;
    // Only rays on grid nodes record the column they displace.
    if (x.node >= 0 && z.node >= 0) water.mScratch(x.node, z.node) = push.column;
    // A ray beyond the lattice standing for a run of them carries the run's force.
    const double run = mRayColumns.weight[column] * mRayRows.weight[row];
    if (run != 1.0) push.force = Vector3{float(push.force.x * run), float(push.force.y * run), float(push.force.z * run)};
    push.applyTo(*water.mRigidBodySimulator, probe.body);
}

}  // namespace water
}  // namespace physics
