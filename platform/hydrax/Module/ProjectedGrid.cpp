/*
 * Builds and animates a projected-grid water surface. Each update casts a Complexity by Complexity
 * grid of camera rays onto the base plane, offsets every point by the noise, derives normals when
 * vertex normals are used, and writes the vertex array that the Hydrax mesh draws. create sizes
 * every per-vertex array to Complexity squared and must run before update, which does nothing
 * until then or while there is no camera; remove empties the arrays. setOptions validates the
 * options and, when the complexity of a created grid changes, rebuilds both this module and the
 * mesh.
 */
#include "platform/hydrax/Module/ProjectedGrid.h"

#include <OgreStringConverter.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/hydrax/CfgFileManager.h"
#include "platform/hydrax/Hydrax.h"
#include "platform/hydrax/Log.h"

namespace Hydrax {
namespace Module {

namespace {

// Turns the choppy strength into the slope gain used in displace.
const double TWO_PI = 6.283185307179586;
// The farthest the grid reaches when the camera sets no far clip distance.
const double UNBOUNDED_REACH = 100000.0;

Ogre::String normalModeName(const MaterialManager::NormalMode& mode)
{
    // Suffix of the module name: "ProjectedGridVertex" or "ProjectedGridRtt".
    return mode == MaterialManager::NM_VERTEX ? "Vertex" : "Rtt";
}

Mesh::Options meshOptions(const ProjectedGrid::Options& o, const MaterialManager::NormalMode& mode)
{
    // The vertex type decides the stride the mesh expects: position and normal (6 floats) or
    // position only (3), matching mVertices in create and update.
    return Mesh::Options(o.Complexity, Size(0, 0), o.Height,
                         mode == MaterialManager::NM_VERTEX ? Mesh::VT_POSITION_NORMAL : Mesh::VT_POSITION);
}

}  // namespace

ProjectedGrid::ProjectedGrid(Hydrax* hydrax, Noise::Noise* noise, const Ogre::Plane& basePlane,
                             const MaterialManager::NormalMode& normalMode, const Options& options)
    : Module("ProjectedGrid" + normalModeName(normalMode), noise, meshOptions(options, normalMode), normalMode),
      mHydrax(hydrax),
      mBasePlane(basePlane)
{
    // Normalised so that getDistance gives true distances and the projections below use a unit
    // normal.
    mBasePlane.normalise();
    const Ogre::Vector3& n = mBasePlane.normal;
    // x and z for a level plane; any two axes along it otherwise.
    const Ogre::Vector3 alongX = Ogre::Vector3::UNIT_X - n * n.dotProduct(Ogre::Vector3::UNIT_X);
    // When the normal lies almost along x, alongX vanishes and perpendicular() supplies an axis in
    // the plane instead.
    mAxisU = alongX.squaredLength() > 1e-6f ? alongX.normalisedCopy() : n.perpendicular();
    // U and the normal are unit and perpendicular, so V is unit and lies along the plane, at right
    // angles to U.
    mAxisV = mAxisU.crossProduct(n);
    // Invalid options fall back to the default Options. The Hydrax mesh must already exist,
    // because setOptions passes it the mesh options.
    if (!setOptions(options)) setOptions(Options());
}

ProjectedGrid::~ProjectedGrid()
{
    if (mCreated) remove();
    log(mName + " destroyed.");
}

bool ProjectedGrid::setOptions(const Options& o)
{
    // The negated comparisons also refuse NaN, for which every comparison is false.
    if (o.Complexity < Mesh::MIN_COMPLEXITY || o.Complexity > Mesh::MAX_COMPLEXITY || !(o.WaveLength > 0.0f) ||
        !(o.Height >= 0.0f) || !(o.ChoppyStrength >= 0.0f) || !std::isfinite(o.WaveLength) ||
        !std::isfinite(o.Height) || !std::isfinite(o.ChoppyStrength)) {
        log(mName + " options refused: complexity " + Ogre::StringConverter::toString(o.Complexity) +
            ", wave length " + Ogre::StringConverter::toString(o.WaveLength) + ", height " +
            Ogre::StringConverter::toString(o.Height) + ", choppy strength " +
            Ogre::StringConverter::toString(o.ChoppyStrength) + ".");
        return false;
    }
    // Other changes need no rebuild: the arrays keep their size and the next update uses the new
    // values.
    const bool rebuild = mCreated && o.Complexity != mOptions.Complexity;
    mMeshOptions = meshOptions(o, mNormalMode);
    mHydrax->getMesh()->setOptions(mMeshOptions);
    mHydrax->_setStrength(o.Height);
    if (!rebuild) {
        mOptions = o;
        return true;
    }
    // mOptions must change between remove and create, so that create sizes the arrays for the new
    // complexity.
    remove();
    mOptions = o;
    create();
    Mesh* mesh = mHydrax->getMesh();
    // The material name is kept across the mesh's re-creation so that it draws as before.
    const Ogre::String material = mesh->getMaterialName();
    mesh->remove();
    mesh->setOptions(mMeshOptions);
    mesh->setMaterialName(material);
    mesh->create();
    return true;
}

void ProjectedGrid::create()
{
    log("Creating " + mName + " module.");
    Module::create();
    if (mNormalMode != MaterialManager::NM_VERTEX && mNoise &&
        !mNoise->createGPUNormalMapResources(mHydrax->getGPUNormalMapManager()))
        log(mNoise->getName() + " doesn't support GPU Normal map generation.");
    // Complexity 128 gives 16384 vertices; the product is formed in size_t.
    const std::size_t count = std::size_t(mOptions.Complexity) * mOptions.Complexity;
    mPlanePoints.assign(count, Ogre::Vector3::ZERO);
    mSpacing.assign(count, 0.0f);
    mPositions.assign(count, Ogre::Vector3::ZERO);
    mNormals.assign(count, Ogre::Vector3::NEGATIVE_UNIT_Y);
    // Complexity 128 in vertex mode gives 98304 floats.
    mVertices.assign(count * (mNormalMode == MaterialManager::NM_VERTEX ? 6 : 3), 0.0f);
    log(mName + " created.");
}

void ProjectedGrid::remove()
{
    // A second call does nothing, so the destructor may follow an earlier remove.
    if (!mCreated) return;
    Module::remove();
    mPlanePoints.clear();
    mSpacing.clear();
    mPositions.clear();
    mNormals.clear();
    mVertices.clear();
}

void ProjectedGrid::update(const Ogre::Real& timeSinceLastFrame)
{
    if (!mCreated || !mHydrax->getCamera()) return;
    // Frozen, the base update is skipped: the noise is sampled unchanged while the grid still
    // follows the camera.
    if (!mOptions.Freeze) Module::update(timeSinceLastFrame);
    // Order matters: project fills mPlanePoints and mSpacing, displace turns them into mPositions,
    // and calculateNormals reads mPositions.
    project();
    displace();
    calculateNormals();
    const int n = mOptions.Complexity;
    const bool withNormals = mNormalMode == MaterialManager::NM_VERTEX;
    const Ogre::Vector3 origin = mHydrax->getPosition();
    for (std::size_t k = 0; k < mPositions.size(); ++k) {
        float* v = &mVertices[(withNormals ? 6 : 3) * k];
        // Vertices are stored relative to the Hydrax position.
        const Ogre::Vector3 p = mPositions[k] - origin;
        v[0] = p.x;
        v[1] = p.y;
        v[2] = p.z;
        if (withNormals) {
            v[3] = mNormals[k].x;
            v[4] = mNormals[k].y;
            v[5] = mNormals[k].z;
        }
    }
    mHydrax->getMesh()->updateGeometry(n * n, mVertices.data());
}

// Lays the grid over the part of the camera's view in which rays meet the
// plane: column i at screen x from right to left (so that the triangles face
// the plane's normal), row j from the near edge of that part to its far edge.
void ProjectedGrid::project()
{
    Ogre::Camera* camera = mHydrax->getCamera();
    const int n = mOptions.Complexity;
    const Ogre::Vector3 eye = camera->getDerivedPosition();
    const Ogre::Quaternion turn = camera->getDerivedOrientation();
    const Ogre::Vector3 forward = turn * Ogre::Vector3::NEGATIVE_UNIT_Z;
    const Ogre::Vector3 right = turn * Ogre::Vector3::UNIT_X;
    const Ogre::Vector3 up = turn * Ogre::Vector3::UNIT_Y;
    // The ray through screen point (sx, sy), each -1 to 1 at the view's edges, is forward +
    // right·sx·tanX + up·sy·tanY.
    const double tanY = std::tan(0.5 * double(camera->getFOVy().valueRadians()));
    const double tanX = tanY * double(camera->getAspectRatio());

    const Ogre::Vector3& normal = mBasePlane.normal;
    // Signed: positive on the side the normal points to.
    const double heightAbove = double(mBasePlane.getDistance(eye));
    // Seen from below, the rays that meet the plane go up.
    const double side = heightAbove >= 0 ? 1.0 : -1.0;
    // Kept at least 0.01, so that an eye on the plane still gives the rays a finite distance to
    // it.
    const double clearance = std::max(std::fabs(heightAbove), 0.01);
    const Ogre::Vector3 foot = eye - normal * float(heightAbove);
    const double far = camera->getFarClipDistance();
    // A far clip distance of 1000 gives a reach of 900.
    const double reach = far > 0 ? 0.9 * far : UNBOUNDED_REACH;

    // Crests near the view's edges must not uncover them: reach beyond the
    // edges by what the highest crest (or the planes error) can shift.
    const double lift = mOptions.Height * (1.0 + (mOptions.ChoppyWaves ? mOptions.ChoppyStrength / 100.0 : 0.0)) +
                        mHydrax->getPlanesError();
    // The margin is in the same screen units as sx and sy. With lift 5.625 (height 3.75, choppy 50
    // percent, no planes error), clearance 100 and a 45 degree FOVy (tanY 0.414): 11.25 / 41.4 +
    // 0.02 ≈ 0.29.
    const double margin = Ogre::Math::Clamp(2.0 * lift / (clearance * tanY) + 0.02, 0.02, 1.0);

    auto farPoint = [&](const Ogre::Vector3& direction) {
        // The direction is laid flat onto the plane and followed for the reach from the foot; a
        // direction along the normal stays at the foot.
        Ogre::Vector3 along = direction - normal * normal.dotProduct(direction);
        if (along.squaredLength() < 1e-12f) return foot;
        along.normalise();
        return foot + along * float(reach);
    };

    for (int i = 0; i < n; ++i) {
        // Runs from 1 + margin at i = 0 to -(1 + margin) at i = n - 1; with margin 0.1 and n = 3:
        // 1.1, 0, -1.1.
        const double sx = (1.0 + margin) - (2.0 + 2.0 * margin) * i / (n - 1);
        const Ogre::Vector3 base = forward + right * float(sx * tanX);
        const Ogre::Vector3 rise = up * float(tanY);
        // side * (normal . ray) = a + b y is negative where the ray meets the plane.
        const double a = side * normal.dotProduct(base), b = side * normal.dotProduct(rise);
        double nearY, farY;
        bool empty = false;
        // With b near zero every ray of the column approaches the plane alike: all meet it when a
        // < 0, none otherwise.
        if (std::fabs(b) < 1e-12) {
            nearY = -1.0 - margin;
            farY = 1.0 + margin;
            empty = a >= 0;
        } else if (b > 0) {
            nearY = -1.0 - margin;
            farY = std::min(1.0 + margin, -a / b);
            empty = farY <= nearY;
        } else {
            nearY = 1.0 + margin;
            farY = std::max(-1.0 - margin, -a / b);
            empty = farY >= nearY;
        }
        for (int j = 0; j < n; ++j) {
            Ogre::Vector3& point = mPlanePoints[std::size_t(i) * n + j];
            if (empty) {
                // A column that sees no part of the plane collapses to one point at the reach.
                point = farPoint(base);
                continue;
            }
            // Rows are spaced evenly on the screen, not on the plane.
            const double sy = nearY + (farY - nearY) * j / (n - 1);
            const Ogre::Vector3 ray = base + rise * float(sy);
            const double approach = side * normal.dotProduct(ray);
            // Can happen for the row that lies exactly on -a/b.
            if (approach >= 0) {  // the horizon itself
                point = farPoint(ray);
                continue;
            }
            // The ray gains `-approach` of distance to the plane per unit of t: clearance 10 and
            // approach -0.5 give t = 20.
            const double t = clearance / -approach;
            const Ogre::Vector3 hit = eye + ray * float(t);
            // Hits farther from the foot than the reach are drawn in to it, like the horizon row.
            point = (hit - foot).squaredLength() > reach * reach ? farPoint(ray) : hit;
        }
    }

    // The spacing of the grid at each vertex: the detail the noise can show there.
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const Ogre::Vector3& p = mPlanePoints[std::size_t(i) * n + j];
            // The next vertex in each direction, or the previous one on the last row or column;
            // the larger of the two distances is taken.
            const Ogre::Vector3& pi = mPlanePoints[std::size_t(i + 1 < n ? i + 1 : i - 1) * n + j];
            const Ogre::Vector3& pj = mPlanePoints[std::size_t(i) * n + (j + 1 < n ? j + 1 : j - 1)];
            mSpacing[std::size_t(i) * n + j] = std::sqrt(std::max(p.squaredDistance(pi), p.squaredDistance(pj)));
        }
    }
}

// Heights from the noise along the normal; with choppy waves, a shift towards
// the crests along the slope (the way the water moves in a rolling wave).
void ProjectedGrid::displace()
{
    const Ogre::Vector3& normal = mBasePlane.normal;
    // With WaveLength 35, a point 70 units along mAxisU has u = 2.
    const float scale = 1.0f / mOptions.WaveLength;
    const float gather =
        mOptions.ChoppyWaves ? float(mOptions.ChoppyStrength / 100.0 * mOptions.Height / TWO_PI) : 0.0f;
    for (std::size_t k = 0; k < mPlanePoints.size(); ++k) {
        const Ogre::Vector3& p = mPlanePoints[k];
        const float u = p.dotProduct(mAxisU) * scale, v = p.dotProduct(mAxisV) * scale;
        float h = 0.0f;
        Ogre::Vector2 slope = Ogre::Vector2::ZERO;
        // The spacing goes over in noise units, like u and v; the slope is asked for only when it
        // will be used.
        if (mNoise) h = mNoise->getValue(u, v, mSpacing[k] * scale, gather > 0 ? &slope : nullptr);
        // The slope stays zero without noise or choppy waves, so the point then moves along the
        // normal only.
        mPositions[k] = p + normal * (mOptions.Height * h) + (mAxisU * slope.x + mAxisV * slope.y) * gather;
    }
}

// As the water grid's normals: (along the columns) x (along the rows) from the
// neighbours, pointing into the water (the mesh draws them flipped).
void ProjectedGrid::calculateNormals()
{
    // In Rtt mode mNormals keep the values create gave them.
    if (mNormalMode != MaterialManager::NM_VERTEX) return;
    const int n = mOptions.Complexity;
    const Ogre::Vector3& normal = mBasePlane.normal;
    auto at = [&](int i, int j) -> const Ogre::Vector3& { return mPositions[std::size_t(i) * n + j]; };
    // Smoothed, each normal is the sum of its neighbours' unit normals: those are
    // kept aside, each normalised once.
    const bool smooth = mOptions.Smooth;
    if (smooth) mSharp.resize(mNormals.size());
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            // Central differences inside the grid, one-sided at its edges: at i = 0 the difference
            // is at(1) - at(0).
            const Ogre::Vector3 a = at(i + 1 < n ? i + 1 : i, j) - at(i > 0 ? i - 1 : i, j);
            const Ogre::Vector3 b = at(i, j + 1 < n ? j + 1 : j) - at(i, j > 0 ? j - 1 : j);
            Ogre::Vector3 c = a.crossProduct(b);
            // Turned to point against the plane's normal.
            if (c.dotProduct(normal) > 0) c = -c;
            if (smooth)
                mSharp[std::size_t(i) * n + j] = c.normalisedCopy();
            else
                mNormals[std::size_t(i) * n + j] = c;
        }
    }
    if (!smooth) return;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            Ogre::Vector3 sum = Ogre::Vector3::ZERO;
            // The indices are clamped, so that border vertices count their edge neighbours more
            // than once; always nine terms, and the sum is left unnormalised.
            for (int di = -1; di <= 1; ++di)
                for (int dj = -1; dj <= 1; ++dj)
                    sum += mSharp[std::size_t(Ogre::Math::Clamp(i + di, 0, n - 1)) * n +
                                  Ogre::Math::Clamp(j + dj, 0, n - 1)];
            mNormals[std::size_t(i) * n + j] = sum;
        }
    }
}

Ogre::Vector3 ProjectedGrid::planePoint(float x, float z) const
{
    const Ogre::Vector3 p(x, 0, z);
    const Ogre::Vector3& normal = mBasePlane.normal;
    // Along the vertical onto the plane, unless the plane stands upright.
    if (std::fabs(normal.y) > 1e-6f) return Ogre::Vector3(x, -(normal.x * x + normal.z * z + mBasePlane.d) / normal.y, z);
    return p - normal * mBasePlane.getDistance(p);
}

float ProjectedGrid::getHeigth(const Ogre::Vector2& position)
{
    const Ogre::Vector3 p = planePoint(position.x, position.y);
    // Without noise, or before create, this is the height of the bare plane.
    if (!mNoise || !mCreated) return p.y;
    const float scale = 1.0f / mOptions.WaveLength;
    const float h = mNoise->getValue(p.dotProduct(mAxisU) * scale, p.dotProduct(mAxisV) * scale);
    // Only the vertical part of the displacement along the normal is added; the choppy shift along
    // the plane is not.
    return p.y + mBasePlane.normal.y * mOptions.Height * h;
}

void ProjectedGrid::saveCfg(Ogre::String& data)
{
    // The base module writes its keys first; the blank line at the end closes this block.
    Module::saveCfg(data);
    data += CfgFileManager::_getCfgString("PG_Complexity", mOptions.Complexity);
    data += CfgFileManager::_getCfgString("PG_WaveLength", mOptions.WaveLength);
    data += CfgFileManager::_getCfgString("PG_ChoppyStrength", mOptions.ChoppyStrength);
    data += CfgFileManager::_getCfgString("PG_Smooth", mOptions.Smooth);
    data += CfgFileManager::_getCfgString("PG_Freeze", mOptions.Freeze);
    data += CfgFileManager::_getCfgString("PG_ChoppyWaves", mOptions.ChoppyWaves);
    data += CfgFileManager::_getCfgString("PG_Height", mOptions.Height);
    data += "\n";
}

bool ProjectedGrid::loadCfg(Ogre::ConfigFile& config)
{
    // A failure of the base module stops the load before any option changes.
    if (!Module::loadCfg(config)) return false;
    const float largest = std::numeric_limits<float>::max();
    Options o;
    // Each key that is absent, unparseable or out of range keeps the value now in force.
    o.Complexity = CfgFileManager::_getIntValue(config, "PG_Complexity", mOptions.Complexity, Mesh::MIN_COMPLEXITY,
                                                MAX_CONFIGURED_COMPLEXITY);
    o.WaveLength = CfgFileManager::_getFloatValue(config, "PG_WaveLength", mOptions.WaveLength,
                                                  MIN_CONFIGURED_WAVE_LENGTH, largest);
    o.ChoppyStrength = CfgFileManager::_getFloatValue(config, "PG_ChoppyStrength", mOptions.ChoppyStrength, 0.0f,
                                                      MAX_CONFIGURED_CHOPPY_STRENGTH);
    o.Smooth = CfgFileManager::_getBoolValue(config, "PG_Smooth", mOptions.Smooth);
    o.Freeze = CfgFileManager::_getBoolValue(config, "PG_Freeze", mOptions.Freeze);
    o.ChoppyWaves = CfgFileManager::_getBoolValue(config, "PG_ChoppyWaves", mOptions.ChoppyWaves);
    o.Height = CfgFileManager::_getFloatValue(config, "PG_Height", mOptions.Height, 0.0f, MAX_CONFIGURED_HEIGHT);
    // setOptions may still refuse the result, for a complexity outside the mesh's limits, and may
    // rebuild the grid and the mesh.
    return setOptions(o);
}

}  // namespace Module
}  // namespace Hydrax
