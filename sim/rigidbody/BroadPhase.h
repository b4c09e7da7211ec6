#pragma once
// The broad phase of the contact search: the pairs of bodies that may touch, in
// the order of the plain loop over every pair (i < j, by index), so that running
// the pair functions over them gives the contact list record for record the same.
// The impulses depend on that order. Each body gets a world box that holds
// every point at which a pair function could report a contact with it, widened
// for rounding (RoundingBounds.md, "The broad phase"); pairs whose boxes are
// apart are never called. A mesh's box is widened further by the distance within
// which its triangles touch another mesh's. Planes are tested against the lowest
// point of each box, and a body that cannot be bounded is a pair with every
// other body.
#include <cstdint>
#include <vector>

#include "sim/maths/Vector3.h"
#include "sim/rigidbody/Contact.h"
#include "sim/rigidbody/RigidBody.h"

namespace physics {
namespace rigidbody {

class BroadPhase {
public:
    // Two bodies by their indices, first < second.
    struct Pair {
        std::uint32_t first, second;
    };

    // The pairs of bodies that may touch, in the plain loop's order: by the first
    // index, then the second. Valid until the next call.
    const std::vector<Pair>& findPairs(const std::vector<RigidBody*>& bodies);

    // What a body may reach, and whether two bodies may touch.
    struct Reach {
        enum Kind : std::uint8_t { BOUNDED, PLANE, EVERYWHERE };
        Kind kind;
        std::int32_t shape;
        bool mesh;
        bool sphere;
        DoubleVector3 lo, hi;  // widened world box of a bounded body (for a mesh, without touchReach)
        double touchReach;     // of a mesh: how far beyond its box a contact with another mesh can lie
        DoubleVector3 centre, extent;
        double radius;         // of a sphere
        double defect;         // of a box's rotation: its inverse scales a sphere by up to 1 + defect
        DoubleVector3 normal;  // of a plane: normal . p + offset |normal|^2 = 0
        double offset;
    };
    static Reach reachOf(const RigidBody* body, double largestSphere);
    static bool mayTouch(const Reach& a, const Reach& b);

    // Which of the bodies a candidate for placement may touch, asked one body at a
    // time in the caller's order.
    class CandidateFilter {
    public:
        CandidateFilter(const RigidBody* candidate, const std::vector<RigidBody*>& bodies);
        bool mayTouch(const RigidBody* other) const;

    private:
        double mLargestSphere;
        Reach mCandidate;
    };

private:
    std::vector<Reach> mReach;
    // The bounded bodies' boxes, sorted by their low end on the sweep's axis (the
    // one along which the boxes spread most), kept from step to step.
    struct SweepItem {
        float lo[3], hi[3];  // the widened box, rounded outwards
        std::uint32_t body;
    };
    std::vector<SweepItem> mSweep;
    std::vector<std::uint32_t> mSweepOrder;  // the bodies of mSweep at the last step
    std::vector<std::uint32_t> mSlot;        // per body: already in mSweep
    int mSweepAxis = 0;
    std::vector<std::uint32_t> mPlanes, mEverywhere;
    std::vector<std::uint64_t> mPairs;     // (low index, high index)
    std::vector<std::uint32_t> mFirst;     // per body, into mPartners
    std::vector<std::uint32_t> mFill;
    std::vector<std::uint32_t> mPartners;
    std::vector<Pair> mOrdered;  // what findPairs hands out

    void sortSweep();
    void addPair(std::uint32_t i, std::uint32_t j);
};

}  // namespace rigidbody
}  // namespace physics
