#pragma once
// What one water's coupling with its bodies keeps from step to step, and the
// coupling that uses it: the lines of one body's rays, the lattice's own lines
// (the same for every body) and the mesh rays cast together. None of it changes
// a force or a column: every ray gives what the coupling's steps
// (WaterCoupling.h) give it one ray at a time.
#include <cstddef>
#include <vector>

#include "sim/water/FlowPasses.h"
#include "sim/water/MeshRayLattice.h"
#include "sim/water/WaterCoupling.h"

namespace physics {
namespace water {

class WaterSimulator;

class CouplingContext {
public:
    // Every body of the water's rigid-body simulator probed by the lattice's
    // rays: the forces handed to the bodies, the columns they displace recorded
    // in the water's scratch grid and pushed out to the neighbours.
    void coupleBodies(WaterSimulator& water);

private:
    // The coupling's steps: the rays of one body, one ray. The rays sample the
    // water through the surface's sampler, and with it the velocity grids when
    // they are laid out alike.
    struct RayWaterGrids {
        flow::Sampler surface;
        bool alike;
    };
    void probeRays(WaterSimulator& water, const coupling::BodyProbe& probe, const coupling::RayRange& range,
                   const RayWaterGrids& grids);
    void pushRay(WaterSimulator& water, const coupling::BodyProbe& probe, std::size_t column, std::size_t row,
                 bool castTogether, const RayWaterGrids& grids);

    // For the columns, or the rows, of one body's rays their world coordinate,
    // grid coordinate and grid node (-1 where the rays record no column), how
    // many lattice lines each stands for (1 within the lattice and near it).
    struct RayLines {
        std::vector<float> world, grid;
        std::vector<int> node;
        std::vector<double> weight;
        // Lines first..last on a grid of n nodes a side, cells nodes of the
        // scratch grid along that side, over a domain of the given size; with
        // runs, far beyond the lattice's edges only some of them, each for a run.
        void set(int first, int last, int n, int cells, float size, bool runs);

        // The lattice's own lines 0..256 for the grid and domain they were worked
        // out for: the same for every body of every coupling.
        std::vector<float> latticeWorld, latticeGrid;
        std::vector<int> latticeNode;
        int latticeN = -1, latticeCells = -1;
        float latticeSize = 0.0f;
    };
    RayLines mRayColumns, mRayRows;
    // The rays through mesh bodies.
    MeshRayLattice mMeshRays;
};

}  // namespace water
}  // namespace physics
