#include "sim/water/WaterSimulator.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/CrtRandom.h"
#include "Refusal.h"
#include "WaterChecks.h"

using physics::water::Array2D;
using physics::water::WaterModifier;
using physics::water::WaterSimulator;
using watertest::copyOf;
using watertest::holdsStepInvariants;
using testing_support::refusal;

namespace {

std::vector<float> flatGround(int n, float height) { return std::vector<float>(std::size_t(n) * n, height); }

}  // namespace

TEST(WaterConstruction, WetBelowTheLevelDryAtOrAbove)
{
    const int n = 5;
    std::vector<float> ground = flatGround(n, 0.0f);
    ground[1 + 1 * n] = 1.5f;   // 0.5 below the level
    ground[2 + 2 * n] = 2.0f;   // exactly at the level
    ground[3 + 3 * n] = 2.25f;  // above it, the highest interior surface
    ground[0] = 7.0f;           // border: not part of the surface range
    WaterSimulator w(ground.data(), 50.0f, 2.0f, n);

    EXPECT_EQ(w.mNx, n);
    EXPECT_EQ(w.mNz, n);
    EXPECT_EQ(w.mGravity, -9.81f);
    EXPECT_EQ(w.mInvDx, float(1.0 / (50.0 / 4.0)));
    EXPECT_EQ(w.mRigidBodySimulator, nullptr);
    EXPECT_TRUE(w.mModifiers.empty());

    EXPECT_EQ(w.mWet(1, 1), 1);
    EXPECT_EQ(w.mDepth(1, 1), 0.5f);
    EXPECT_EQ(w.mSurface(1, 1), 2.0f);
    EXPECT_EQ(w.mWet(2, 2), 0);
    EXPECT_EQ(w.mDepth(2, 2), 0.0f);
    EXPECT_EQ(w.mSurface(2, 2), 2.0f);
    EXPECT_EQ(w.mWet(3, 3), 0);
    EXPECT_EQ(w.mSurface(3, 3), 2.25f);
    // Border cells below the level start wet; the first step dries them.
    EXPECT_EQ(w.mWet(4, 4), 1);
    EXPECT_EQ(w.mDepth(4, 4), 2.0f);

    EXPECT_EQ(w.mMinSurface, 2.0f);
    EXPECT_EQ(w.mMaxSurface, 2.25f);
    for (std::size_t i = 0; i < w.mVelocityX.size(); ++i) {
        EXPECT_EQ(w.mVelocityX.data[i], 0.0f);
        EXPECT_EQ(w.mVelocityZ.data[i], 0.0f);
        EXPECT_EQ(w.mScratch.data[i], 0.0f);
        EXPECT_EQ(w.mPreviousDisplacement.data[i], 0.0f);
    }
}

TEST(WaterConstruction, NullGroundIsFlatAtZeroAndTheFirstStepDriesTheBorder)
{
    const int n = 9;
    WaterSimulator w(nullptr, 20.0f, 0.75f, n);
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            EXPECT_EQ(w.mGround(x, z), 0.0f);
            EXPECT_EQ(w.mDepth(x, z), 0.75f);
            EXPECT_EQ(w.mWet(x, z), 1);
        }
    w.step(1.0f / 60.0f);
    EXPECT_TRUE(holdsStepInvariants(w));
    EXPECT_EQ(w.mDepth(0, 3), 0.0f);
    EXPECT_EQ(w.mSurface(n - 1, 3), 0.0f);
    EXPECT_EQ(w.mWet(3, n - 1), 0);

    WaterSimulator dry(nullptr, 20.0f, -1.0f, n);
    EXPECT_EQ(dry.mWet(4, 4), 0);
    EXPECT_EQ(dry.mSurface(4, 4), 0.0f);
    EXPECT_EQ(dry.mMinSurface, 0.0f);
    EXPECT_EQ(dry.mMaxSurface, 0.0f);
}

// A domain whose cells have no float spacing makes every cell not a number after
// one step; a grid without interior, or larger than can be allocated, fails
// deep inside. Each is refused, naming the value, before anything is made.
TEST(WaterConstruction, DomainsTheFlowCannotRunOnAreRefused)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float size;
        int n;
        const char* message;  // "" when the water is made
    };
    const Case cases[] = {
        {0.0f, 65, "water: domain size 0 is not a finite positive number"},
        {-50.0f, 65, "water: domain size -50 is not a finite positive number"},
        {nan, 65, "water: domain size nan is not a finite positive number"},
        {inf, 65, "water: domain size inf is not a finite positive number"},
        {1e-37f, 65, "water: domain size 1e-37 gives cells too small for their inverse to be a float"},
        {50.0f, 2, "water: 2 cells a side is not between 3 and 4097"},
        {50.0f, 0, "water: 0 cells a side is not between 3 and 4097"},
        {50.0f, -5, "water: -5 cells a side is not between 3 and 4097"},
        {50.0f, 4098, "water: 4098 cells a side is not between 3 and 4097"},
        {50.0f, std::numeric_limits<int>::max(), "water: 2147483647 cells a side is not between 3 and 4097"},
        {50.0f, 3, ""},
        {1e-30f, 65, ""},
        {3e38f, 65, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " over " << c.n);
        std::string message;
        try {
            WaterSimulator w(nullptr, c.size, 1.0f, c.n);
            w.step(1.0f / 60.0f);
            EXPECT_TRUE(std::isfinite(w.mSurface(1, 1)));
        } catch (const std::invalid_argument& e) {
            message = e.what();
        }
        EXPECT_EQ(message, c.message);
    }
}

namespace {

// Every value a step may change.
struct WaterState {
    explicit WaterState(const WaterSimulator& w)
        : velocityX(copyOf(w.mVelocityX)), velocityZ(copyOf(w.mVelocityZ)), surface(copyOf(w.mSurface)),
          depth(copyOf(w.mDepth)), wet(copyOf(w.mWet)), minSurface(w.mMinSurface), maxSurface(w.mMaxSurface)
    {
    }
    bool operator==(const WaterState& o) const
    {
        return velocityX == o.velocityX && velocityZ == o.velocityZ && surface == o.surface && depth == o.depth &&
               wet == o.wet && minSurface == o.minSurface && maxSurface == o.maxSurface;
    }
    std::vector<float> velocityX, velocityZ, surface, depth;
    std::vector<unsigned char> wet;
    float minSurface, maxSurface;
};

struct AddsWater : WaterModifier {
    void apply(float, WaterSimulator* w) override { w->addDepth(20, 20, 0.5f); }
};

}  // namespace

// A level or a step that is not finite leaves nearly every cell not a number
// after one step, and a negative step runs the flow backwards. Each is refused,
// naming the value; a refused step leaves the water as it was, its modifiers
// not run. A step of 0 is taken.
TEST(WaterStep, LevelsAndStepsThatAreNotFiniteOrNegativeAreRefused)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float level, dt;
        const char* message;  // "" when the water is made and the step taken
    };
    const Case cases[] = {
        {inf, 1.0f / 60.0f, "water: level inf is not finite"},
        {-inf, 1.0f / 60.0f, "water: level -inf is not finite"},
        {nan, 1.0f / 60.0f, "water: level nan is not finite"},
        {2.0f, nan, "water: the step of nan s is not finite"},
        {2.0f, inf, "water: the step of inf s is not finite"},
        {2.0f, -inf, "water: the step of -inf s is not finite"},
        {2.0f, -1.0f / 60.0f, "water: the step of -0.0166667 s is negative"},
        {2.0f, -1e-45f, "water: the step of -1.4013e-45 s is negative"},
        {2.0f, 0.0f, ""},
        {2.0f, -0.0f, ""},
        {2.0f, 1.0f / 60.0f, ""},
        {1e30f, 1.0f / 60.0f, ""},
    };
    const int n = 65;
    std::vector<float> ground = flatGround(n, 0.0f);
    for (int i = 0; i < n; ++i) ground[std::size_t(i) * n + 30] = 3.0f;  // a dry ridge
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << ", step " << c.dt);
        std::unique_ptr<WaterSimulator> w;
        std::string message = refusal([&] { w = std::make_unique<WaterSimulator>(ground.data(), 50.0f, c.level, n); });
        AddsWater source;
        if (w) {
            w->addDepth(10, 12, 1.0f);
            w->step(1.0f / 60.0f);
            w->addModifier(&source);
            const WaterState before(*w);
            message = refusal([&] { w->step(c.dt); });
            if (message.empty())
                EXPECT_TRUE(holdsStepInvariants(*w));
            else
                EXPECT_TRUE(WaterState(*w) == before) << "a refused step changed the water";
        }
        EXPECT_EQ(message, c.message);
    }
}

TEST(WaterStep, WaterAtRestOnFlatGroundStaysExactlyAtRest)
{
    const int n = 65;
    WaterSimulator w(nullptr, 50.0f, 1.0f, n);
    w.step(1.0f / 60.0f);
    const std::vector<float> depth = copyOf(w.mDepth), surface = copyOf(w.mSurface);
    for (int i = 0; i < 2000; ++i) w.step(1.0f / 60.0f);
    EXPECT_EQ(copyOf(w.mDepth), depth);
    EXPECT_EQ(copyOf(w.mSurface), surface);
    for (std::size_t i = 0; i < w.mVelocityX.size(); ++i) {
        ASSERT_EQ(w.mVelocityX.data[i], 0.0f);
        ASSERT_EQ(w.mVelocityZ.data[i], 0.0f);
    }
    EXPECT_EQ(w.mMinSurface, 1.0f);
    EXPECT_EQ(w.mMaxSurface, 1.0f);
}

TEST(WaterStep, DryThresholdAfterTheDepthUpdate)
{
    struct Case {
        float depth;
        bool wet;
    };
    const Case cases[] = {
        {0.0001f, false},
        {std::nextafter(0.0001f, 1.0f), true},
        {0.00011f, true},
        {-0.5f, false},  // left negative by the coupling: emptied
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        WaterSimulator w(nullptr, 8.0f, -1.0f, 9);
        w.mDepth(4, 4) = c.depth;
        w.mWet(4, 4) = 1;
        w.step(1.0f / 60.0f);  // no flow yet: the depth is only thresholded
        EXPECT_EQ(w.mWet(4, 4), c.wet ? 1 : 0);
        EXPECT_EQ(w.mDepth(4, 4), c.wet ? c.depth : 0.0f);
        EXPECT_EQ(w.mSurface(4, 4), c.wet ? c.depth : 0.0f);
        EXPECT_TRUE(holdsStepInvariants(w));
    }
}

TEST(WaterStep, DryCellOnHighGroundSetsTheHighestSurface)
{
    const int n = 9;
    std::vector<float> ground = flatGround(n, 0.0f);
    ground[5 + 3 * n] = 4.0f;
    ground[0 + 4 * n] = 9.0f;  // border, not counted
    WaterSimulator w(ground.data(), 8.0f, 1.0f, n);
    EXPECT_EQ(w.mMaxSurface, 4.0f);
    w.step(1.0f / 60.0f);
    EXPECT_EQ(w.mWet(5, 3), 0);
    EXPECT_EQ(w.mMaxSurface, 4.0f);
    EXPECT_LE(w.mMinSurface, w.mMaxSurface);
    EXPECT_TRUE(holdsStepInvariants(w));
}

namespace {

// One step of a hand-set flow beside an untouched twin holding the fields before
// it. Gravity is off, so the faces keep what the advections left and the step's
// velocities are the advected ones. dx = 1 and dt = 0.5 trace back up to half a
// cell; every field varies along both axes, so a face or cell read from the
// wrong place, or read before or after the wrong advection, moves the result.
struct HandSetFlow {
    static constexpr int n = 9;
    static constexpr float dt = 0.5f;
    WaterSimulator before{nullptr, 8.0f, 1.0f, n};
    WaterSimulator after{nullptr, 8.0f, 1.0f, n};

    HandSetFlow()
    {
        for (WaterSimulator* w : {&before, &after}) {
            w->mGravity = 0.0f;
            for (int z = 0; z < n; ++z)
                for (int x = 0; x < n; ++x) {
                    w->mVelocityX(x, z) = float(0.6 * std::sin(0.7 * x + 0.3) + 0.5 * std::cos(0.9 * z));
                    w->mVelocityZ(x, z) = float(0.5 * std::cos(0.8 * x) - 0.6 * std::sin(0.6 * z + 0.2));
                    w->mDepth(x, z) = float(2.0 + 0.4 * std::sin(1.1 * x) + 0.3 * x * z / n);
                    w->mSurface(x, z) = w->mDepth(x, z);
                }
        }
        after.step(dt);
    }

    // The bilinear sample of a grid before the step, after tracing (x, z) back by (u, w).
    float traceBack(const Array2D<float>& grid, int x, int z, float u, float w) const
    {
        const float bx = float(double(x) - double(dt) * before.mInvDx * u);
        const float bz = float(double(z) - double(dt) * before.mInvDx * w);
        return before.interpolate(grid, bx, bz);
    }
};

}  // namespace

TEST(WaterAdvection, XFacesTakeTheZFacesOfTheBlockAboveThemBeforeTheirAdvection)
{
    const HandSetFlow f;
    const Array2D<float>& vz = f.before.mVelocityZ;
    for (int z = 1; z < f.n - 1; ++z)
        for (int x = 1; x < f.n - 1; ++x) {
            const float u = f.before.mVelocityX(x, z);
            const float w = float(0.25 * (double(vz(x, z)) + vz(x + 1, z) + vz(x, z + 1) + vz(x + 1, z + 1)));
            EXPECT_EQ(f.after.mVelocityX(x, z), f.traceBack(f.before.mVelocityX, x, z, u, w)) << x << ", " << z;
        }
}

TEST(WaterAdvection, ZFacesTakeTheAlreadyAdvectedXFacesOfTheBlockAboveThem)
{
    const HandSetFlow f;
    // The x faces as they leave the step are those the z advection read.
    const Array2D<float>& vx = f.after.mVelocityX;
    ASSERT_NE(vx(4, 4), f.before.mVelocityX(4, 4));
    for (int z = 1; z < f.n - 1; ++z)
        for (int x = 1; x < f.n - 1; ++x) {
            const float u = float(0.25 * (double(vx(x, z)) + vx(x + 1, z) + vx(x, z + 1) + vx(x + 1, z + 1)));
            const float w = f.before.mVelocityZ(x, z);
            EXPECT_EQ(f.after.mVelocityZ(x, z), f.traceBack(f.before.mVelocityZ, x, z, u, w)) << x << ", " << z;
        }
}

TEST(WaterAdvection, DepthFollowsTheCellCentreVelocityOfThePreviousStep)
{
    const HandSetFlow f;
    const Array2D<float>& vx = f.before.mVelocityX;
    const Array2D<float>& vz = f.before.mVelocityZ;
    const float invDx = f.before.mInvDx;
    for (int z = 1; z < f.n - 1; ++z)
        for (int x = 1; x < f.n - 1; ++x) {
            const float u = float(0.5 * (double(vx(x, z)) + vx(x + 1, z)));
            const float w = float(0.5 * (double(vz(x, z)) + vz(x, z + 1)));
            const float moved = f.traceBack(f.before.mDepth, x, z, u, w);
            // Then scaled by the divergence of the advected faces.
            const Array2D<float>& ax = f.after.mVelocityX;
            const Array2D<float>& az = f.after.mVelocityZ;
            const float divergence =
                float((double(ax(x + 1, z)) - ax(x, z)) * invDx + (double(az(x, z + 1)) - az(x, z)) * invDx);
            const float expected = float(moved - divergence * (double(f.dt) * moved));
            EXPECT_EQ(f.after.mDepth(x, z), expected) << x << ", " << z;
        }
}

TEST(WaterVelocities, SlopeAcceleratesTheFacesOfWetCellsAwayFromTheBorder)
{
    // Still water with a sloping surface: the advections and the depth update
    // leave it as it is, so each face ends with the slope across it times k alone.
    // A dry cell in a hollow of the ground and a dry one on a mound each sit
    // beside water, so a face decided by the wrong cell's flag, or a face next to
    // the border (whose surface differs from the interior's) that is accelerated,
    // shows.
    const int n = 8;
    const float dt = 0.1f;
    std::vector<float> ground = flatGround(n, 0.0f);
    ground[3 + 4 * n] = 1.0f;
    ground[5 + 2 * n] = 3.0f;
    WaterSimulator w(ground.data(), 7.0f, 0.5f, n);
    for (int z = 1; z < n - 1; ++z)
        for (int x = 1; x < n - 1; ++x) {
            if (w.mGround(x, z) != 0.0f) {
                w.mDepth(x, z) = 0.0f;
                w.mWet(x, z) = 0;
            } else {
                w.mDepth(x, z) = float(1.0 + 0.125 * x + 0.0625 * z * z - 0.03125 * x * z);
            }
            w.mSurface(x, z) = float(double(w.mDepth(x, z)) + w.mGround(x, z));
        }
    const std::vector<float> surface = copyOf(w.mSurface);
    w.step(dt);
    ASSERT_EQ(w.mWet(3, 4), 0);
    ASSERT_EQ(w.mWet(5, 2), 0);

    const float k = float(double(-9.81f) * dt * 1.0);  // mGravity * dt * mInvDx, dx = 1
    auto s = [&](int x, int z) { return surface[std::size_t(x) + std::size_t(z) * n]; };
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            SCOPED_TRACE(testing::Message() << x << ", " << z);
            const bool inner = z >= 1 && z <= n - 2 && x >= 1 && x <= n - 2;
            const bool wet = inner && w.mWet(x, z);
            const float vx = inner && x >= 2 && wet ? float((double(s(x, z)) - s(x - 1, z)) * k) : 0.0f;
            const float vz = inner && z >= 2 && wet ? float((double(s(x, z)) - s(x, z - 1)) * k) : 0.0f;
            EXPECT_EQ(w.mVelocityX(x, z), vx);
            EXPECT_EQ(w.mVelocityZ(x, z), vz);
        }
    // The faces into the dry cells from their wet lower neighbours are pushed.
    EXPECT_NE(w.mVelocityX(4, 4), 0.0f);
    EXPECT_NE(w.mVelocityZ(5, 3), 0.0f);
}

TEST(WaterInterpolate, ClampsAndSamplesBilinearly)
{
    const int n = 65;
    WaterSimulator w(nullptr, 50.0f, 1.0f, n);
    Array2D<float>& g = w.mGround;
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) g(x, z) = float(x * 1.5 + z * 100.25);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    struct Case {
        float x, z;
        float expected;
    };
    const float g1020 = g(10, 20), g1120 = g(11, 20);
    const Case cases[] = {
        {10.0f, 20.0f, g1020},
        {10.25f, 20.0f, float(0.75 * g1020 + 0.25 * g1120)},
        {-3.0f, 2.5f, w.interpolate(g, 0.0f, 2.5f)},
        {float(n - 1 + 7), 20.0f, g(n - 1, 20)},
        {10.0f, 1e30f, g(10, n - 1)},
        {inf, -inf, g(n - 1, 0)},
        {nan, 20.0f, g(0, 20)},
        {10.0f, nan, g(10, 0)},
        {0.0f, 2.5f, float(0.5 * g(0, 2) + 0.5 * g(0, 3))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.z);
        EXPECT_EQ(w.interpolate(g, c.x, c.z), c.expected);
    }
    // The four weights of an inner point.
    EXPECT_FLOAT_EQ(w.interpolate(g, 10.5f, 20.5f), float((g(10, 20) + g(11, 20) + g(10, 21) + g(11, 21)) / 4.0));
}

// Anywhere in the grid, within a few float roundings of the exact bilinear blend;
// coordinates at or past the edges sample the edge.
TEST(WaterInterpolate, AnywhereWithinRoundingOfTheBilinearBlend)
{
    const int n = 65;
    WaterSimulator w(nullptr, 50.0f, 1.0f, n);
    Array2D<float>& g = w.mGround;
    std::mt19937 random(99);
    std::uniform_real_distribution<float> height(-2.0f, 2.0f), coordinate(0.0f, float(n - 1));
    for (std::size_t i = 0; i < g.size(); ++i) g.data[i] = height(random);
    for (int i = 0; i < 2000; ++i) {
        const float x = coordinate(random), z = coordinate(random);
        const int x0 = int(std::floor(x)), z0 = int(std::floor(z));
        const int x1 = std::min(x0 + 1, n - 1), z1 = std::min(z0 + 1, n - 1);
        const double fx = double(x) - x0, fz = double(z) - z0;
        const double exact = (1 - fx) * (1 - fz) * g(x0, z0) + fx * (1 - fz) * g(x1, z0) + (1 - fx) * fz * g(x0, z1) +
                             fx * fz * g(x1, z1);
        ASSERT_NEAR(w.interpolate(g, x, z), exact, 4e-7) << x << ", " << z;
    }
    const float last = float(n - 1);
    const std::pair<float, float> edges[] = {
        {-0.0f, 0.0f}, {-1e-30f, 0.0f}, {std::nextafter(last, 100.0f), last}, {1e10f, last}};
    for (const auto& [beyond, edge] : edges) {
        SCOPED_TRACE(beyond);
        EXPECT_EQ(w.interpolate(g, beyond, 30.5f), w.interpolate(g, edge, 30.5f));
        EXPECT_EQ(w.interpolate(g, 17.25f, beyond), w.interpolate(g, 17.25f, edge));
    }
}

TEST(WaterInterpolate, NeverReadsOutsideASmallerGrid)
{
    WaterSimulator w(nullptr, 50.0f, 1.0f, 65);
    Array2D<float> small(3, 2);
    for (std::size_t i = 0; i < small.size(); ++i) small.data[i] = float(i);
    EXPECT_EQ(w.interpolate(small, 40.0f, 40.0f), 5.0f);
    Array2D<float> empty(0, 0);
    EXPECT_EQ(w.interpolate(empty, 1.0f, 1.0f), 0.0f);
}

TEST(WaterAddDepth, OneCellOrNothing)
{
    const int n = 9;
    std::vector<float> ground = flatGround(n, 0.0f);
    ground[3 + 4 * n] = 2.0f;
    WaterSimulator w(ground.data(), 8.0f, 1.0f, n);

    const std::vector<float> depth = copyOf(w.mDepth), surface = copyOf(w.mSurface);
    const std::vector<unsigned char> wet = copyOf(w.mWet);
    for (auto xz : {std::pair<int, int>{-1, 5}, {n, 5}, {5, -1}, {5, n}}) w.addDepth(xz.first, xz.second, 3.0f);
    EXPECT_EQ(copyOf(w.mDepth), depth);
    EXPECT_EQ(copyOf(w.mSurface), surface);
    EXPECT_EQ(copyOf(w.mWet), wet);

    w.addDepth(5, 5, -2.0f);  // depth 1 - 2: emptied
    EXPECT_EQ(w.mDepth(5, 5), 0.0f);
    EXPECT_EQ(w.mWet(5, 5), 0);
    EXPECT_EQ(w.mSurface(5, 5), 0.0f);

    w.addDepth(3, 4, 0.5f);  // a dry cell on high ground
    EXPECT_EQ(w.mDepth(3, 4), 0.5f);
    EXPECT_EQ(w.mWet(3, 4), 1);
    EXPECT_EQ(w.mSurface(3, 4), 2.5f);

    w.addDepth(0, 0, 0.25f);  // the border is accepted, below any threshold
    EXPECT_EQ(w.mDepth(0, 0), 1.25f);
    w.addDepth(6, 6, -0.99995f);
    EXPECT_EQ(w.mWet(6, 6), 1);
    EXPECT_EQ(w.mDepth(6, 6), float(1.0 - 0.99995f));
}

namespace {

struct CountingModifier : WaterModifier {
    std::vector<std::string>* log;
    std::string name;
    WaterModifier* toRegister = nullptr;
    CountingModifier(std::vector<std::string>* log, std::string name) : log(log), name(std::move(name)) {}
    void apply(float dt, WaterSimulator* water) override
    {
        log->push_back(name + "@" + std::to_string(dt));
        if (toRegister) water->addModifier(toRegister);
        water->addDepth(4, 4, 1.0f);
    }
};

}  // namespace

TEST(WaterModifiers, RegisteredOnceRunInOrderBeforeTheFlow)
{
    std::vector<std::string> log;
    CountingModifier a(&log, "a"), b(&log, "b"), late(&log, "late");
    WaterSimulator w(nullptr, 8.0f, -1.0f, 9);
    w.addModifier(&a);
    w.addModifier(&b);
    w.addModifier(&a);
    w.addModifier(nullptr);
    ASSERT_EQ(w.mModifiers.size(), 2u);

    // Registered during a step, a modifier already runs in that step.
    b.toRegister = &late;
    w.step(0.5f);
    EXPECT_EQ(log, (std::vector<std::string>{"a@0.500000", "b@0.500000", "late@0.500000"}));
    // The three drops went in before the depth update saw the cell.
    EXPECT_EQ(w.mDepth(4, 4), 3.0f);

    log.clear();
    w.step(0.25f);
    EXPECT_EQ(log, (std::vector<std::string>{"a@0.250000", "b@0.250000", "late@0.250000"}));
}

namespace {

std::deque<int> draws;
int nextDraw()
{
    const int r = draws.front();
    draws.pop_front();
    return r;
}

}  // namespace

TEST(WaterRandomDrop, SquareSizeAndAmountFromTheDraws)
{
    struct Case {
        int r1, r2, r3, r4;
        int x0, z0, h;
        float amount;
    };
    // N = 65: x0 = r1 / 32767 * 64, h = r3 / 32767 * 6.5 (at least 1), amount r4 / 32767 + 0.01 up to 1.
    const Case cases[] = {
        {32767, 0, 0, 32767, 64, 0, 1, 1.0f},
        {32767, 32767, 32767, 0, 64, 64, 6, 0.01f},
        {16383, 16384, 20000, 16000, 31, 32, 3, float(16000 / 32767.0 + 0.01)},
        {0, 0, 5041, 32440, 0, 0, 1, 1.0f},
    };
    const int n = 65;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.r1 << " " << c.r2 << " " << c.r3 << " " << c.r4);
        std::vector<float> ground = flatGround(n, 0.0f);
        ground[40 + 40 * n] = 3.0f;
        WaterSimulator w(ground.data(), 50.0f, 0.5f, n);
        w.mWet(c.x0 - 1 >= 0 ? c.x0 - 1 : 0, c.z0) = 0;  // a dry cell inside the square gets wet
        const std::vector<float> before = copyOf(w.mDepth);

        draws = {c.r1, c.r2, c.r3, c.r4};
        testing::internal::CaptureStdout();
        w.addRandomDrop(nextDraw);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "add random drop at " + std::to_string(c.x0) + " / " + std::to_string(c.z0) + "\n");
        EXPECT_TRUE(draws.empty());

        for (int z = 0; z < n; ++z)
            for (int x = 0; x < n; ++x) {
                const bool inside = x >= c.x0 - c.h && x <= c.x0 + c.h - 1 && z >= c.z0 - c.h && z <= c.z0 + c.h - 1;
                const float d0 = before[std::size_t(x) + std::size_t(z) * n];
                ASSERT_EQ(w.mDepth(x, z), inside ? float(double(d0) + c.amount) : d0) << x << ", " << z;
                if (inside) {
                    ASSERT_EQ(w.mWet(x, z), 1);
                    ASSERT_EQ(w.mSurface(x, z), float(double(w.mDepth(x, z)) + w.mGround(x, z)));
                }
            }
    }
}

TEST(WaterRandomDrop, DrawsFromTheRuntimeGenerator)
{
    const int n = 129;
    platform::crtSrand(2024);
    int r[4];
    for (int& v : r) v = platform::crtRand();
    const int x0 = int(r[0] / 32767.0 * 128), z0 = int(r[1] / 32767.0 * 128);

    WaterSimulator w(nullptr, 100.0f, 1.0f, n);
    platform::crtSrand(2024);
    testing::internal::CaptureStdout();
    w.addRandomDrop();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "add random drop at " + std::to_string(x0) + " / " + std::to_string(z0) + "\n");
    const int after = platform::crtRand();
    platform::crtSrand(2024);
    for (int i = 0; i < 4; ++i) platform::crtRand();
    EXPECT_EQ(after, platform::crtRand()) << "exactly four draws";
    const float amount = std::min(float(r[3] / 32767.0 + 0.01), 1.0f);
    EXPECT_EQ(w.mDepth(x0, z0), float(1.0 + amount));
}

TEST(WaterRandomDrop, LineLeavesAtOnce)
{
    // Standard output into a pipe is fully buffered: the line is only there
    // before anything else flushes if the drop flushed it itself.
    WaterSimulator w(nullptr, 50.0f, 1.0f, 65);
    std::fflush(stdout);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const int console = dup(STDOUT_FILENO);
    dup2(pipeEnds[1], STDOUT_FILENO);
    draws = {0, 32767, 0, 0};
    w.addRandomDrop(nextDraw);
    dup2(console, STDOUT_FILENO);
    close(console);
    close(pipeEnds[1]);
    char text[64] = {};
    const ssize_t got = read(pipeEnds[0], text, sizeof text - 1);
    close(pipeEnds[0]);
    EXPECT_EQ(std::string(text, got > 0 ? std::size_t(got) : 0), "add random drop at 0 / 64\n");
}

namespace {

std::vector<std::string> sortedLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    std::sort(lines.begin(), lines.end());
    return lines;
}

}  // namespace

// Two simulators stepped in two threads, each with its own water: each thread
// draws its drops from a generator of its own, so each water takes the drops it
// takes alone, and no state is shared between them.
TEST(WaterRandomDrop, TwoWatersInTwoThreadsEachDrawTheirOwnDrops)
{
    const auto rain = [] {
        platform::crtSrand(2024);
        WaterSimulator w(nullptr, 50.0f, 1.0f, 65);
        for (int i = 0; i < 60; ++i) {
            w.addRandomDrop();
            w.step(1.0f / 60.0f);
        }
        return copyOf(w.mDepth);
    };
    testing::internal::CaptureStdout();
    const std::vector<float> alone = rain();
    const std::vector<std::string> aloneLines = sortedLines(testing::internal::GetCapturedStdout());

    std::vector<float> first, second;
    testing::internal::CaptureStdout();
    std::thread a([&] { first = rain(); });
    std::thread b([&] { second = rain(); });
    a.join();
    b.join();
    const std::vector<std::string> lines = sortedLines(testing::internal::GetCapturedStdout());

    EXPECT_TRUE(first == alone);
    EXPECT_TRUE(second == alone);
    ASSERT_EQ(aloneLines.size(), 60u);
    std::vector<std::string> twice;
    for (const std::string& line : aloneLines) twice.insert(twice.end(), 2, line);
    EXPECT_EQ(lines, twice);
}

// One interior cell: drops, cell changes and samples stay inside the grid.
TEST(WaterSmallGrids, SmallestGridIsSafe)
{
    WaterSimulator w(nullptr, 10.0f, 1.0f, 3);
    w.addDepth(0, 0, 1.0f);
    w.addDepth(1, 1, 1.0f);
    draws = {32767, 32767, 32767, 32767};
    testing::internal::CaptureStdout();
    w.addRandomDrop(nextDraw);
    testing::internal::GetCapturedStdout();
    for (int i = 0; i < 3; ++i) w.step(1.0f / 60.0f);
    w.interpolate(w.mSurface, 5.0f, -5.0f);
    EXPECT_TRUE(holdsStepInvariants(w));
}

// The scheme does not conserve water exactly: the lake gains a little where a wet
// cell lies on the higher-index side of a dry shore cell (the dry ground pushes
// its face), and loses a little to the border. Measured over these 6000 steps:
// 0.9858 to 1.1108 of the volume after the drops, growing steadily by about 2 %
// per 1000 steps. The band catches leaks and blow-ups, not the drift.
TEST(WaterLongRun, DisturbedBasinKeepsItsVolumeWithinABand)
{
    const int n = 65;
    const std::vector<float> ground = watertest::basinGround(n);
    WaterSimulator w(ground.data(), 50.0f, 0.0f, n);
    draws = {16000, 12000, 32767, 32767, 20000, 21000, 10000, 20000};
    testing::internal::CaptureStdout();
    w.addRandomDrop(nextDraw);
    w.addRandomDrop(nextDraw);
    testing::internal::GetCapturedStdout();
    const double volume = watertest::totalDepth(w);

    double lowest = volume, highest = volume;
    for (int i = 0; i < 6000; ++i) {
        w.step(1.0f / 60.0f);
        ASSERT_TRUE(holdsStepInvariants(w)) << "step " << i;
        const double v = watertest::totalDepth(w);
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
    }
    EXPECT_GT(lowest / volume, 0.98);
    EXPECT_LT(highest / volume, 1.12);
}

// c dt / dx <= 1 / sqrt(2) for waves of speed c = sqrt(9.81 h): h <= dx^2 / (2 * 9.81 * dt^2).
TEST(WaterStability, DeepestStableDepthOfTheProgramsGrids)
{
    struct Case {
        int n;
        float size, dt;
        double deepest;
    };
    const Case cases[] = {
        {65, 50.0f, 1.0f / 60.0f, 0.78125 * 0.78125 * 3600.0 / (2 * 9.81)},    // the lake: 112
        {129, 100.0f, 1.0f / 30.0f, 0.78125 * 0.78125 * 900.0 / (2 * 9.81)},   // ripplebasic: 28
        {9, 8.0f, 0.5f, 1.0 / (2 * 9.81 * 0.25)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        const WaterSimulator w(nullptr, c.size, 1.0f, c.n);
        EXPECT_NEAR(w.deepestStableDepth(c.dt), c.deepest, 1e-5 * c.deepest);
    }
    EXPECT_EQ(WaterSimulator(nullptr, 50.0f, 1.0f, 65).deepestStableDepth(0.0f),
              std::numeric_limits<double>::infinity());
}

// Water far deeper than the limit, disturbed every half second, on the lake's
// grid and on ripplebasic's: without the limit it is no longer a number within
// a second (250 units on the lake: step 40). Its waves keep to the limit's speed,
// so water a little beyond it stays as calm as shallow water (faces measured up
// to 0.39 units a second); far beyond it, the border's dry cells make cliffs of
// the whole depth and the faces there fast, but finite.
TEST(WaterStability, WaterDeeperThanTheLimitStaysFinite)
{
    const float anySpeed = std::numeric_limits<float>::infinity();
    struct Case {
        int n;
        float size, dt, level;
        float fastest;  // bound on the face speeds
    };
    const Case cases[] = {
        {65, 50.0f, 1.0f / 60.0f, 250.0f, 1.0f},
        {65, 50.0f, 1.0f / 60.0f, 1e4f, anySpeed},
        {129, 100.0f, 1.0f / 30.0f, 1000.0f, anySpeed},
        {65, 50.0f, 1.0f / 60.0f, 1e30f, anySpeed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "N " << c.n << ", level " << c.level);
        WaterSimulator w(nullptr, c.size, c.level, c.n);
        float fastest = 0.0f;
        for (int i = 0; i < 1500; ++i) {
            if (i % 30 == 0)
                for (int z = 0; z < 6; ++z)
                    for (int x = 0; x < 6; ++x) w.addDepth((7 * i + x) % c.n, (3 * i + z) % c.n, 0.8f);
            w.step(c.dt);
            ASSERT_TRUE(holdsStepInvariants(w)) << "step " << i;
            ASSERT_TRUE(std::isfinite(w.mMaxSurface)) << "step " << i;
            for (std::size_t k = 0; k < w.mVelocityX.size(); ++k)
                fastest = std::max({fastest, std::fabs(w.mVelocityX.data[k]), std::fabs(w.mVelocityZ.data[k])});
        }
        EXPECT_LT(fastest, c.fastest);
        EXPECT_TRUE(std::isfinite(fastest));
    }
}
