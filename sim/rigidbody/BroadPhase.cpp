/*
 * Finds, for a list of bodies, every pair whose shapes may touch, using conservative bounds worked
 * out in double. reachOf sorts each body into one of three kinds: BOUNDED, with a padded world
 * box; PLANE, with a normal and an offset; or EVERYWHERE, when no usable bound exists. findPairs
 * pairs EVERYWHERE bodies with all the others, PLANE bodies with the bounded ones, and bounded
 * bodies with each other by sweep and prune along the axis of widest spread. It keeps the sweep
 * order from one call to the next so that an insertion sort is usually enough. Pairs are packed as
 * 64-bit keys and then bucketed by their lower index, so the output comes out in the order of a
 * plain i < j double loop.
 */
#include "sim/rigidbody/BroadPhase.h"

#include <algorithm>
#include <cmath>

#include "sim/maths/Matrix3.h"
#include "sim/rigidbody/MeshToWorld.h"
#include "sim/rigidbody/TriangleContacts.h"

namespace physics {
namespace rigidbody {

namespace {

// The relative pad grows with a body's size and distance from the origin; the absolute pad covers
// a point-sized body at the origin.
constexpr double RELATIVE_PAD = 1e-4;
constexpr double ABSOLUTE_PAD = 1e-15;
// Bodies whose position plus size reaches this far are not bounded and fall back to EVERYWHERE.
constexpr double HUGE_COORDINATE = 1125899906842624.0;  // 2^50
// Rotations further off orthonormal than this (3 g, g the largest entry of
// R^T R - I) are not bounded: their inverses may degenerate.
constexpr double LARGEST_DEFECT = 0.25;

// The world box of body-frame box (centre cb, half extents hb) under rotation r and position p.
void turnedBox(const Matrix3& r, const Vector3& p, const DoubleVector3& cb, const DoubleVector3& hb, DoubleVector3& c,
               DoubleVector3& e)
{
    // The centre is p + r·cb. Each half extent is the sum of |r[a][k]|·hb[k]. Example: a 45° turn
    // about z with hb = (1, 1, 0) gives e.x = 0.707 + 0.707 = 1.414.
    for (int a = 0; a < 3; ++a) {
        c[a] = double(p[a]) + double(r[a][0]) * cb.x + double(r[a][1]) * cb.y + double(r[a][2]) * cb.z;
        e[a] = std::fabs(double(r[a][0])) * hb.x + std::fabs(double(r[a][1])) * hb.y + std::fabs(double(r[a][2])) * hb.z;
    }
}

bool planeMayTouch(const BroadPhase::Reach& p, const BroadPhase::Reach& x)
{
    // Takes the lowest value of the plane expression over x's box, the centre value minus the
    // reach along |normal|. A body is dropped only when that lowest value is above a pad scaled to
    // the magnitudes involved.
    const double nn = dot(p.normal, p.normal);
    double centre = p.offset * nn, reach = 0, scale = std::fabs(p.offset) * nn;
    for (int a = 0; a < 3; ++a) {
        centre += p.normal[a] * x.centre[a];
        reach += std::fabs(p.normal[a]) * x.extent[a];
        scale += std::fabs(p.normal[a]) * (std::fabs(x.centre[a]) + x.extent[a]);
    }
    double lowest = centre - reach;
    if (x.sphere) lowest = std::min(lowest, centre - x.radius);
    return lowest <= RELATIVE_PAD * scale + ABSOLUTE_PAD;
}

// Two meshes' boxes are widened by their touch reaches.
bool overlap(const BroadPhase::Reach& a, const BroadPhase::Reach& b)
{
    // Only a pair of two meshes is widened; every other pair compares the plain boxes.
    const double widen = a.mesh && b.mesh ? a.touchReach + b.touchReach : 0.0;
    for (int k = 0; k < 3; ++k)
        if (a.lo[k] - widen > b.hi[k] || b.lo[k] > a.hi[k] + widen) return false;
    return true;
}

// Ignores NaN and infinite radii; a negative radius counts by its absolute value.
double largestSphereOf(const std::vector<RigidBody*>& bodies, double largest)
{
    for (const RigidBody* b : bodies)
        if (b->shapeType == SHAPE_SPHERE) {
            const double r = std::fabs(double(static_cast<const SphereBody*>(b)->radius));
            if (std::isfinite(r)) largest = std::max(largest, r);
        }
    return largest;
}

}  // namespace

BroadPhase::Reach BroadPhase::reachOf(const RigidBody* body, double largestSphere)
{
    // Every early return below leaves EVERYWHERE, so a body that cannot be bounded is paired with
    // every other body.
    Reach r{};
    r.kind = Reach::EVERYWHERE;
    r.shape = body->shapeType;
    DoubleVector3 cb{0, 0, 0}, hb{0, 0, 0};
    double inflate = 0;
    switch (body->shapeType) {
    case SHAPE_PLANE: {
        const Plane& plane = static_cast<const PlaneBody*>(body)->plane;
        r.normal = toDouble(plane.normal);
        r.offset = plane.d;
        const double size = std::fabs(r.offset) + std::fabs(r.normal[0]) + std::fabs(r.normal[1]) +
                            std::fabs(r.normal[2]);
        // An infinite, NaN or huge offset or normal keeps the plane EVERYWHERE.
        if (std::isfinite(size) && size < HUGE_COORDINATE) r.kind = Reach::PLANE;
        return r;
    }
    case SHAPE_SPHERE: {
        const double radius = static_cast<const SphereBody*>(body)->radius;
        // The negated test sends a NaN or negative radius to EVERYWHERE.
        if (!(radius >= 0)) return r;
        r.sphere = true;
        r.radius = radius;
        r.centre = toDouble(body->position);
        r.extent = DoubleVector3{radius, radius, radius};
        break;
    }
    case SHAPE_BOX: {
        const Vector3& h = static_cast<const BoxBody*>(body)->halfExtents;
        for (int a = 0; a < 3; ++a) {
            // The same negated test for each half extent.
            if (!(h[a] >= 0.0f)) return r;
            hb[a] = h[a];
        }
        r.defect = rotationDefect(body->rotation);
        // A rotation that is not finite gives HUGE_VAL and so stays EVERYWHERE.
        if (!(r.defect < LARGEST_DEFECT)) return r;
        turnedBox(body->rotation, body->position, cb, hb, r.centre, r.extent);
        // What the box's inverse transform and clipping planes see of a sphere or
        // of the box itself, through the defect.
        inflate = 8.0 * r.defect * (norm(hb) + largestSphere);
        // Example: defect 0.01, hb = (1, 1, 1) with norm 1.732, and a largest sphere of 0.35 give
        // an inflation of 8·0.01·2.082 ≈ 0.167.
        break;
    }
    case SHAPE_TRIANGLE_MESH: {
        const MeshTree* tree = treeOf(body);
        if (!tree) return r;
        const BoundingBox& b = tree->bounds;
        for (int a = 0; a < 3; ++a) {
            // Inverted or NaN bounds give EVERYWHERE; otherwise the body-frame box is taken from
            // the tree's bounds.
            if (!(b.min[a] <= b.max[a])) return r;
            cb[a] = (double(b.min[a]) + b.max[a]) / 2;
            hb[a] = (double(b.max[a]) - b.min[a]) / 2;
        }
        r.mesh = true;
        r.defect = rotationDefect(body->rotation);
        if (!(r.defect < LARGEST_DEFECT)) return r;
        turnedBox(body->rotation, body->position, cb, hb, r.centre, r.extent);
        // Like the box's inflation, but without the sphere term.
        inflate = 8.0 * r.defect * norm(hb);
        break;
    }
    default:
        return r;
    }

    // size is the largest half extent and place the largest absolute centre coordinate.
    double size = 0, place = 0;
    for (int a = 0; a < 3; ++a) {
        size = std::max(size, r.extent[a]);
        place = std::max(place, std::fabs(r.centre[a]));
    }
    if (!isFinite(r.centre) || !isFinite(r.extent) || !(place + size < HUGE_COORDINATE) || !std::isfinite(inflate))
        return r;
    // Example: place 10 and size 2 give a pad of 1e-4·12 = 1.2e-3, plus the absolute pad, plus the
    // inflation.
    const double pad = RELATIVE_PAD * (place + size) + ABSOLUTE_PAD + inflate;
    r.extent = r.extent + DoubleVector3{pad, pad, pad};
    r.lo = r.centre - r.extent;
    r.hi = r.centre + r.extent;
    if (r.mesh) {
        // 1 + defect bounds R's largest singular value.
        r.touchReach = touchReach(worldLongestEdge(*treeOf(body), 1 + r.defect, place + size));
        // A mesh whose touch reach is not finite stays EVERYWHERE.
        if (!std::isfinite(r.touchReach)) return r;
    }
    r.kind = Reach::BOUNDED;
    return r;
}

bool BroadPhase::mayTouch(const Reach& a, const Reach& b)
{
    if (a.shape == SHAPE_PLANE && b.shape == SHAPE_PLANE) return false;  // planes never touch
    if (a.kind == Reach::EVERYWHERE || b.kind == Reach::EVERYWHERE) return true;
    if (a.kind == Reach::PLANE) return planeMayTouch(a, b);
    if (b.kind == Reach::PLANE) return planeMayTouch(b, a);
    return overlap(a, b);
}

void BroadPhase::addPair(std::uint32_t i, std::uint32_t j)
{
    // The lower index goes in the high 32 bits, so (5, 2) and (2, 5) give the same key, 2<<32 | 5.
    mPairs.push_back(i < j ? (std::uint64_t(i) << 32 | j) : (std::uint64_t(j) << 32 | i));
}

// The bounded bodies in the last step's order, then insertion sort on the axis
// along which their boxes spread most: bodies move little between steps. Where
// they moved much, a full sort.
void BroadPhase::sortSweep()
{
    const std::size_t n = mReach.size();
    DoubleVector3 sum{0, 0, 0}, sum2{0, 0, 0};
    std::size_t bounded = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (mReach[i].kind == Reach::BOUNDED) {
            ++bounded;
            for (int a = 0; a < 3; ++a) {
                sum[a] += mReach[i].centre[a];
                sum2[a] += mReach[i].centre[a] * mReach[i].centre[a];
            }
        }
    int axis = 0;
    double best = -1;
    for (int a = 0; a < 3; ++a) {
        // Equals the count times the variance of the centres along axis a; max(bounded, 1) avoids
        // dividing by zero when nothing is bounded, and axis 0 is then chosen.
        const double spread = sum2[a] - sum[a] * sum[a] / double(std::max<std::size_t>(bounded, 1));
        if (spread > best) {
            best = spread;
            axis = a;
        }
    }

    // Boxes as floats rounded outwards: half the memory, and no tighter. A mesh's
    // is widened by its touch reach, so that two meshes meet where they may
    // touch (the other pair functions find nothing in the widening).
    auto item = [this](std::uint32_t i) {
        SweepItem it;
        const double widen = mReach[i].mesh ? mReach[i].touchReach : 0.0;
        for (int a = 0; a < 3; ++a) {
            // Rounding to the nearest float and then stepping one float outward keeps the float
            // box around the double one.
            it.lo[a] = std::nextafter(float(mReach[i].lo[a] - widen), -HUGE_VALF);
            it.hi[a] = std::nextafter(float(mReach[i].hi[a] + widen), HUGE_VALF);
        }
        it.body = i;
        return it;
    };
    mSweep.clear();
    // mSlot marks bodies already placed, so that stale, repeated or now-unbounded entries of the
    // last order are skipped.
    mSlot.assign(n, 0);
    for (std::uint32_t i : mSweepOrder)
        if (i < n && mReach[i].kind == Reach::BOUNDED && !mSlot[i]) {
            mSlot[i] = 1;
            mSweep.push_back(item(i));
        }
    // Bodies that are newly bounded are appended in index order.
    for (std::uint32_t i = 0; i < n; ++i)
        if (mReach[i].kind == Reach::BOUNDED && !mSlot[i]) mSweep.push_back(item(i));

    const std::size_t m = mSweep.size();
    std::size_t moves = 0;
    // The insertion sort gives up after 8·m shifts, for example 800 shifts for 100 boxes, and a
    // full sort follows.
    for (std::size_t i = 1; i < m && moves <= 8 * m; ++i) {
        const SweepItem it = mSweep[i];
        std::size_t j = i;
        while (j > 0 && mSweep[j - 1].lo[axis] > it.lo[axis]) {
            mSweep[j] = mSweep[j - 1];
            --j;
            ++moves;
        }
        mSweep[j] = it;
    }
    if (moves > 8 * m)
        std::sort(mSweep.begin(), mSweep.end(),
                  [axis](const SweepItem& x, const SweepItem& y) { return x.lo[axis] < y.lo[axis]; });
    // Kept as the starting order for the next call.
    mSweepOrder.resize(m);
    for (std::size_t i = 0; i < m; ++i) mSweepOrder[i] = mSweep[i].body;
    mSweepAxis = axis;
}

const std::vector<BroadPhase::Pair>& BroadPhase::findPairs(const std::vector<RigidBody*>& bodies)
{
    const std::size_t n = bodies.size();
    // The same largest radius inflates every box's reach.
    const double largestSphere = largestSphereOf(bodies, 0.0);
    mReach.resize(n);
    mPlanes.clear();
    mEverywhere.clear();
    for (std::size_t i = 0; i < n; ++i) {
        mReach[i] = reachOf(bodies[i], largestSphere);
        if (mReach[i].kind == Reach::EVERYWHERE) mEverywhere.push_back(std::uint32_t(i));
        else if (mReach[i].kind == Reach::PLANE) mPlanes.push_back(std::uint32_t(i));
    }

    // Every pair that may touch, each once.
    mPairs.clear();
    for (std::uint32_t e : mEverywhere)
        for (std::uint32_t k = 0; k < n; ++k) {
            // Skips the body itself and any EVERYWHERE pair already added from the other side.
            if (k == e || (mReach[k].kind == Reach::EVERYWHERE && k < e)) continue;
            if (mayTouch(mReach[e], mReach[k])) addPair(e, k);
        }
    // A plane is tested only against bounded bodies: two planes never touch, and a plane with an
    // EVERYWHERE body was paired above.
    for (std::uint32_t p : mPlanes)
        for (std::uint32_t k = 0; k < n; ++k)
            if (mReach[k].kind == Reach::BOUNDED && planeMayTouch(mReach[p], mReach[k])) addPair(p, k);
    sortSweep();
    const int axis = mSweepAxis, other1 = (axis + 1) % 3, other2 = (axis + 2) % 3;
    const std::size_t m = mSweep.size();
    for (std::size_t a = 0; a < m; ++a) {
        const SweepItem& x = mSweep[a];
        for (std::size_t b = a + 1; b < m; ++b) {
            const SweepItem& y = mSweep[b];
            // The items are sorted by lower end, so no later item can overlap x along the sweep
            // axis.
            if (y.lo[axis] > x.hi[axis]) break;
            if (x.lo[other1] > y.hi[other1] || y.lo[other1] > x.hi[other1] || x.lo[other2] > y.hi[other2] ||
                y.lo[other2] > x.hi[other2])
                continue;
            addPair(x.body, y.body);
        }
    }

    // In the plain loop's order: by the lower index, then the higher.
    mFirst.assign(n + 1, 0);
    // A counting sort by lower index. Example: pairs (0,3), (0,1), (1,2) give counts [0,2,1,0] and
    // prefix sums [0,2,3,3].
    for (std::uint64_t p : mPairs) ++mFirst[(p >> 32) + 1];
    for (std::size_t i = 0; i < n; ++i) mFirst[i + 1] += mFirst[i];
    mPartners.resize(mPairs.size());
    // mFill is each bucket's write cursor, starting at the bucket's first slot.
    mFill.assign(mFirst.begin(), mFirst.end() - 1);
    for (std::uint64_t p : mPairs) mPartners[mFill[p >> 32]++] = std::uint32_t(p);
    mOrdered.clear();
    for (std::uint32_t i = 0; i < n; ++i) {
        std::uint32_t* begin = mPartners.data() + mFirst[i];
        std::uint32_t* end = mPartners.data() + mFirst[i + 1];
        // Long buckets use std::sort; short ones use an insertion sort in place.
        if (end - begin > 16) {
            std::sort(begin, end);
        } else {
            for (std::uint32_t* p = begin + 1; p < end; ++p)
                for (std::uint32_t* q = p; q > begin && q[-1] > q[0]; --q) std::swap(q[-1], q[0]);
        }
        for (const std::uint32_t* j = begin; j != end; ++j) mOrdered.push_back(Pair{i, *j});
    }
    // A reference to a member, so it is overwritten by the next call.
    return mOrdered;
}

BroadPhase::CandidateFilter::CandidateFilter(const RigidBody* candidate, const std::vector<RigidBody*>& bodies)
{
    // The candidate's own radius counts even if the candidate is not among the bodies.
    double largestSphere = 0.0;
    if (candidate->shapeType == SHAPE_SPHERE) {
        const double r = std::fabs(double(static_cast<const SphereBody*>(candidate)->radius));
        if (std::isfinite(r)) largestSphere = r;
    }
    mLargestSphere = largestSphereOf(bodies, largestSphere);
    mCandidate = reachOf(candidate, mLargestSphere);
}

bool BroadPhase::CandidateFilter::mayTouch(const RigidBody* other) const
{
    // The other body's reach is worked out again on every call.
    return BroadPhase::mayTouch(mCandidate, reachOf(other, mLargestSphere));
}

}  // namespace rigidbody
}  // namespace physics
