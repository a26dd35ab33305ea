/*
 * Runs a swarm of small crawling models as one actor that damage cannot wear down. Bug positions,
 * the swarm box and the floor grid are kept relative to the actor's position, so whatever moves
 * that position has to go through recentre. On the floor the bugs wander around the origin while
 * creepToward drags the origin after the prey; close to it, startSwarming turns the body's mesh
 * into a graph of vertices and the bugs run along its edges, biting together. The box is
 * recomputed after the bugs move, and the next frame's grid and creeping depend on it.
 */
#include "core/enemies/bugs.h"

#include "core/actor/damage_info.h"
#include "core/actor/property_io.h"
#include "core/base/console.h"
#include "core/base/fatal.h"
#include "core/character/hero.h"
#include "core/event/event_list.h"
#include "core/math/random.h"
#include "core/math/xform.h"
#include "core/model/deformable_model.h"
#include "core/path/path_map.h"
#include "core/set/set.h"
#include "engine/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

IMPLEMENT_ACTOR_TYPE(CBugs, CEnemy, 1)

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kCell = 0.5f;
constexpr float kGridHalf = 2.75f; // 5.5 cells from the centre's cell to the first sample
constexpr float kNear = 2.0f;
constexpr float kBiteEvery = 0.2f;
constexpr float kBitePerBug = 0.05f;
constexpr int kRenderFlags = 0x2e7;
const char* const kDefaultModels[CBugs::kMaxModels] = {"roach.kfm", "hroach.kfm", "mroach.kfm", ""};

float queryFloor(const CVector& point) {
    return gSet ? gSet->getFloorHeight(point, 0.0f) : 0.0f;
}

// Brings an angle into -pi..pi by whole turns: 1.5 pi becomes -0.5 pi.
float wrap(float a) {
    while (a > kPi)
        a -= 2.0f * kPi;
    while (a < -kPi)
        a += 2.0f * kPi;
    return a;
}

float turnToward(float from, float to, float most) {
    return from + std::clamp(wrap(to - from), -most, most);
}

CVector cross(const CVector& a, const CVector& b) {
    return CVector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// Tests each axis by itself, so the range is a cube of half-size r rather than a sphere.
bool within(const CVector& d, float r) {
    return std::fabs(d.x) <= r && std::fabs(d.y) <= r && std::fabs(d.z) <= r;
}

} // namespace

// One pointer shared by all swarms; every height in the floor grid is obtained through it. The
// default answers 0 when there is no set.
float (*CBugs::floorQuery)(const CVector& point) = queryFloor;

CBugs::CBugs() {
    modelInstance.setModelName("guul.dfm");
    floorProbe = 2.49f;
    radius = 2.5f;
    stepHeight = 1.3f;   // the cylinder's bottom
    collisionTop = 1.5f; // and its height
    for (int i = 0; i < kMaxModels; ++i)
        bugModels[i].setModelName(kDefaultModels[i]);
}

void CBugs::archive() {
    CEnemy::archive();
    propInt(&count, "count");
    // The counts are checked because they bound the loops over the fixed arrays bugs and
    // bugModels.
    if (count < 0 || count > kMaxBugs) propertyValueError("count");
    propInt(&modelCount, "modelCount");
    if (modelCount < 0 || modelCount > kMaxModels) propertyValueError("modelCount");
    // Clearing all slots first keeps the constructor's default names from surviving in slots the
    // loaded record does not fill.
    if (propertyMode() == ePropLoad)
        for (CKeyFramedModelInstance& model : bugModels)
            model.setModelName("");
    for (int i = 0; i < modelCount; ++i)
        propKeyFramedModel(&bugModels[i], "modelName");
    propInt(&allowChase, "allowChase");
    propInt(&allowSwarm, "allowSwarm");
    propString(allowChaseEvent, sizeof allowChaseEvent, "allowChaseEvent");
    propString(allowSwarmEvent, sizeof allowSwarmEvent, "allowSwarmEvent");
    propString(animateEvent, sizeof animateEvent, "animateEvent");
}

void CBugs::setup() {
    // The swarm is never rotated here: recentre subtracts a world offset straight from local
    // coordinates, which is right only while the two frames share their axes.
    orient = CVector(0, 0, 0);
    updateOrientation();
    CEnemy::setup();
    // The slots are compacted: each empty name is removed and the later ones move down.
    modelCount = kMaxModels;
    // The index advances only past a kept slot, since the name moved down into slot i has to be
    // tested as well.
    for (int i = 0; i < modelCount;) {
        if (bugModels[i].getModelName()[0] == '\0') {
            for (int j = i; j + 1 < kMaxModels; ++j)
                bugModels[j].setModelName(bugModels[j + 1].getModelName());
            // The shift leaves the last name standing twice, so the last slot is emptied.
            bugModels[kMaxModels - 1].setModelName("");
            --modelCount;
        } else {
            bugModels[i].preCache();
            ++i;
        }
    }
    for (int i = 0; i < count; ++i) {
        SBug& bug = bugs[i];
        bug = SBug();
        bug.model = modelCount > 0 ? randomInt(0, modelCount - 1) : 0;
        bug.position = CVector{randomFloat(-3.0f, 3.0f), 0.0f, randomFloat(-3.0f, 3.0f)};
        bug.orient = CVector(0, randomFloat(-kPi, kPi), 0);
        // With the target on its own position a bug counts as arrived, so its first ground step
        // settles it on the floor and draws a new spot.
        bug.target = bug.position;
    }
    computeSwarmBox();
    // Marks the grid as unfilled, so the next update queries every sample instead of reusing old
    // ones.
    gridCellX = gridCellZ = -9999;
    collisionOff = 1;
    biteTimer = 0.0f;
}

CBoundingBox3D CBugs::getLocalBox() {
    return swarmBox;
}

CollisionType CBugs::getCollisionInfo(SCollisionInfo*) {
    return eCollisionNone;
}

// The amount is zeroed but the base class still handles the hit, so whatever else it does with a
// hit goes on without costing hit points.
int CBugs::takeHit(SDamageInfo* damage) {
    if (invulnerableFlag) return 0;
    damage->amount = 0.0f;
    return CEnemy::takeHit(damage);
}

int CBugs::getDeathState() {
    return createStatus == kActorDestroyed ? 2 : 0;
}

// Each side is pushed out by a third of the extent: bugs spread over 6 units give a box 10 wide.
// With no bugs the box shrinks to the origin, so its centre stays usable.
void CBugs::computeSwarmBox() {
    if (count <= 0) {
        swarmBox.min = swarmBox.max = CVector(0, 0, 0);
        return;
    }
    CVector lo = bugs[0].position, hi = bugs[0].position;
    for (int i = 1; i < count; ++i) {
        const CVector& p = bugs[i].position;
        lo = CVector(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = CVector(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    const CVector grow = (hi - lo) * (1.0f / 3.0f);
    swarmBox.min = lo - grow;
    swarmBox.max = hi + grow;
}

int CBugs::bugsOnBody() const {
    int on = 0;
    for (int i = 0; i < count; ++i)
        on += bugs[i].vertex != -1 ? 1 : 0;
    return on;
}

// Takes local x and z and answers the highest of the four samples around them, which keeps a bug
// beside a step from sinking into it. An offset of 1.3 from the grid origin falls in cell 2 and
// also reads sample 3. Points off the grid use its border samples.
float CBugs::floorHeightAt(float x, float z) const {
    const int ix = std::clamp(static_cast<int>(std::floor((x - gridOriginX) / kCell)), 0, kGrid - 1);
    const int iz = std::clamp(static_cast<int>(std::floor((z - gridOriginZ) / kCell)), 0, kGrid - 1);
    const int jx = std::min(ix + 1, kGrid - 1), jz = std::min(iz + 1, kGrid - 1);
    return std::max(std::max(floorGrid[ix][iz], floorGrid[jx][iz]),
                    std::max(floorGrid[ix][jz], floorGrid[jx][jz]));
}

// The grid follows the centre of the swarm box and does work only when that centre enters another
// cell. Samples still covered are moved over and just the newly uncovered ones are queried.
void CBugs::updateFloorGrid() {
    const CVector centre = position + (swarmBox.min + swarmBox.max) * 0.5f;
    const int cellX = static_cast<int>(std::floor(centre.x / kCell));
    const int cellZ = static_cast<int>(std::floor(centre.z / kCell));
    if (cellX == gridCellX && cellZ == gridCellZ) return;
    const bool known = gridCellX != -9999;
    const int shiftX = cellX - gridCellX, shiftZ = cellZ - gridCellZ;
    float old[kGrid][kGrid];
    // The shift reads from a copy because moving samples in place could overwrite ones still to be
    // read.
    std::memcpy(old, floorGrid, sizeof old);
    gridOriginX = cellX * kCell - kGridHalf - position.x;
    gridOriginZ = cellZ * kCell - kGridHalf - position.z;
    for (int i = 0; i < kGrid; ++i)
        for (int j = 0; j < kGrid; ++j) {
            // Going from cell 10 to 11 gives a shift of 1: new column 0 takes old column 1, while
            // the last column falls outside the old grid and is queried.
            const int oi = i + shiftX, oj = j + shiftZ;
            if (known && oi >= 0 && oi < kGrid && oj >= 0 && oj < kGrid) {
                floorGrid[i][j] = old[oi][oj];
                continue;
            }
            // The query is made in world space from 2 units above the actor; the height is stored
            // relative to the actor, like the bugs.
            const CVector sample(position.x + gridOriginX + i * kCell, position.y + 2.0f,
                                 position.z + gridOriginZ + j * kCell);
            floorGrid[i][j] = floorQuery(sample) - position.y;
        }
    gridCellX = cellX;
    gridCellZ = cellZ;
}

// Moves the actor's origin without moving anything in the world. With an offset of 1 along x, a
// bug at local 2 becomes local 1 and stays where it was. Targets, box, grid origin and grid
// heights need the same correction, or bugs would jump or float.
void CBugs::recentre(const CVector& point) {
    const CVector delta = point - position;
    position = point;
    updateOrientation();
    for (int i = 0; i < count; ++i) {
        bugs[i].position = bugs[i].position - delta;
        bugs[i].target = bugs[i].target - delta;
    }
    swarmBox.min = swarmBox.min - delta;
    swarmBox.max = swarmBox.max - delta;
    gridOriginX -= delta.x;
    gridOriginZ -= delta.z;
    for (auto& row : floorGrid)
        for (float& h : row)
            h -= delta.y;
}

// Creeps the origin, not the bugs. Their random targets lie within 3 units of the origin on x and
// z, so moving it draws them along. Without a path map or a direction nothing happens.
void CBugs::creepToward(CVantorActor* target, float dt) {
    CPathMap* map = target->getPathMap();
    if (!map) map = getGoalPathMap(target->position);
    CVector direction(0, 0, 0);
    if (!map || map->findDirection(position, &direction, setIndex) != 1) return;
    const CVector start = position;
    const float heading = direction.y;
    moveWithCollision(worldToLocalDir(CVector(std::sin(heading), 0, std::cos(heading)) * (2.0f * dt)));
    const CVector reached = position;
    // The collision move serves as a trial: its end point is noted and undone, so that the real
    // move can go through recentre.
    position = start;
    updateOrientation();
    // The new origin is accepted only inside the swarm box, so it cannot run ahead of the bugs.
    // The y is set to the middle of the box, which leaves x and z to decide.
    const CVector move(reached.x - start.x, (swarmBox.min.y + swarmBox.max.y) * 0.5f, reached.z - start.z);
    if (move.x >= swarmBox.min.x && move.x <= swarmBox.max.x && move.y >= swarmBox.min.y &&
        move.y <= swarmBox.max.y && move.z >= swarmBox.min.z && move.z <= swarmBox.max.z)
        recentre(reached);
}

void CBugs::process(float dt) {
    if (!updateCommon(dt)) return;
    // Both permissions latch: once an event has set one, its condition is no longer tested.
    if (!allowChase && gEventList.testCondition(allowChaseEvent)) allowChase = 1;
    if (!allowSwarm && gEventList.testCondition(allowSwarmEvent)) allowSwarm = 1;
    if (swarmMode == 1)
        swarmingMode(dt);
    else
        groundMode(dt);
}

void CBugs::groundMode(float dt) {
    lookForHero(dt);
    CVantorActor* prey = victim.get();
    if (allowSwarm && prey && within(prey->position - position, kNear)) {
        updateFloorGrid();
        // If the body cannot be swarmed, the bugs go on wandering below. On success the return
        // keeps them from moving twice in this frame.
        if (startSwarming(prey)) {
            swarmingMode(dt);
            return;
        }
    } else {
        if (allowChase && prey) creepToward(prey, dt);
        updateFloorGrid();
    }
    for (int i = 0; i < count; ++i)
        groundBug(bugs[i], dt, nullptr);
    computeSwarmBox();
}

// Moves one bug a step over the floor. Without a forced point it wanders between random spots;
// with one it heads for that point, and true tells the caller that it is close enough to climb on.
bool CBugs::groundBug(SBug& bug, float dt, const CVector* forced) {
    if (bug.state != 0) return false;
    bool arrived = false;
    float d = (bug.target - bug.position).length();
    if (d < 0.5f) {
        // A bug near its spot on the floor settles on it. One on its way to a body does not: the body's
        // lowest point may stand higher than 0.5 above the floor, and dropped back there the bug would
        // never come near enough to climb on.
        if (!forced) {
            bug.position.y = floorHeightAt(bug.position.x, bug.position.z);
            const float x = randomFloat(-3.0f, 3.0f), z = randomFloat(-3.0f, 3.0f);
            bug.target = CVector(x, floorHeightAt(x, z), z);
        } else {
            bug.target = *forced;
            if ((bug.target - bug.position).length() < 0.5f) arrived = true;
        }
        d = (bug.target - bug.position).length();
    } else if (forced) {
        // The point belongs to a moving body, so the target is refreshed on every call.
        bug.target = *forced;
        d = (bug.target - bug.position).length();
    }
    // Guards the division below; a bug exactly on its forced point counts as arrived.
    if (d <= 0.0f) return forced != nullptr;
    const CVector dir = (bug.target - bug.position) * (1.0f / d);
    float pitch = -std::asin(std::clamp(dir.y, -1.0f, 1.0f));
    const float heading = std::atan2(dir.x, dir.z);
    const float step = std::min(3.0f * dt, d);
    const CVector candidate = bug.position + dir * step;
    const float h = floorHeightAt(candidate.x, candidate.z);
    // The rise of the floor at the next step is weighed against the distance still to go: with 2
    // units left, a rise of up to 0.8 is walked over, and the bug is lifted if it would end below
    // the floor. At a higher rise a bug whose path leads upward climbs straight up, nose first.
    if (h - bug.position.y <= 0.4f * d) {
        bug.position = candidate;
        if (bug.position.y < h) bug.position.y = h;
    } else if (candidate.y > bug.position.y) {
        bug.position.y += step;
        pitch = -kPi / 2.0f;
    } else {
        bug.position.y -= step;
        pitch = kPi / 2.0f;
    }
    // Two full turns a second at most, so a frame of 0.05 s turns a bug by up to 36 degrees.
    bug.orient.x = turnToward(bug.orient.x, pitch, 4.0f * kPi * dt);
    bug.orient.y = turnToward(bug.orient.y, heading, 4.0f * kPi * dt);
    bug.orient.z = 0.0f;
    return arrived;
}

// Adds a one-way link and raises the vertex count to cover its start. Neighbouring triangles share
// edges, so a repeated link is dropped, as are links beyond the neighbour limit. The triangle of
// the first link is kept to give the bugs a surface normal.
void CBugs::addSwarmGraphEdge(int from, int to, int triangle) {
    if (from >= graphVertexCount) {
        if (from + 1 > kMaxGraphVertices) FATAL("CBugs::addSwarmGraphEdge - Too many verts in swarm graph.");
        graphVertexCount = from + 1;
    }
    SGraphVertex& v = swarmGraph[from];
    if (v.neighbourCount == 0) v.firstTriangle = triangle;
    if (v.neighbourCount >= kMaxNeighbours) return;
    for (int i = 0; i < v.neighbourCount; ++i)
        if (v.neighbours[i] == to) return;
    v.neighbours[v.neighbourCount++] = to;
}

// Every side is entered in both directions, so each corner appears as a start and is counted.
void CBugs::buildSwarmGraph(const CDeformableModelInstance& model, int lod) {
    graphVertexCount = 0;
    for (SGraphVertex& v : swarmGraph)
        v = SGraphVertex();
    const CDeformableModel* body = model.getModelPtr();
    for (int t = 0; t < body->triCount[lod]; ++t) {
        const uint16_t* i = body->triList[lod][t].index;
        const int a = i[0], b = i[1], c = i[2];
        addSwarmGraphEdge(a, b, t);
        addSwarmGraphEdge(b, c, t);
        addSwarmGraphEdge(c, a, t);
        addSwarmGraphEdge(b, a, t);
        addSwarmGraphEdge(c, b, t);
        addSwarmGraphEdge(a, c, t);
    }
}

bool CBugs::startSwarming(CVantorActor* character) {
    CCharacter* c = asCharacter(character);
    if (!c || !c->hasModel()) return false;
    const bool hero = dynamic_cast<CHero*>(c) != nullptr;
    const bool enemy = dynamic_cast<CEnemy*>(c) != nullptr && c->modelInstance.getModelName()[0] != '\0';
    if (!hero && !enemy) return false;
    const CDeformableModel* body = c->modelInstance.getModelPtr();
    int lod = -1;
    // Takes the first level whose vertices fit the graph and which has triangles.
    for (int l = 0; l < body->lodCount; ++l)
        if (body->vertexCount[l] <= kMaxGraphVertices && body->triCount[l] > 0) {
            lod = l;
            break;
        }
    if (lod < 0) {
        targetModel = nullptr; // no level small enough: never swarmed
        return false;
    }
    swarmMode = 1;
    swarmTarget = c;
    targetModel = &c->modelInstance;
    processPriority = c->processPriority + 1;
    targetLod = lod;
    if (gConsole) gConsole->printf("%s swarming on %s at LOD %d\n", name, c->name, lod);
    // The graph comes first because it sets the vertex count the sort uses; the points must exist
    // before heights can be read.
    buildSwarmGraph(*targetModel, lod);
    targetModel->generatePoints(lod);
    std::vector<int> sorted(static_cast<size_t>(graphVertexCount));
    for (int v = 0; v < graphVertexCount; ++v)
        sorted[static_cast<size_t>(v)] = v;
    const auto height = [this](int v) { return targetModel->points[v][1]; };
    std::stable_sort(sorted.begin(), sorted.end(), [&](int a, int b) { return height(a) < height(b); });
    size_t k = 0;
    for (int i = 0; i < count; ++i) {
        // Bugs are sent to the lowest vertices, starting over once one lies more than 42/256,
        // about 0.16, above the lowest. With heights 0, 20, 40 and 60, five bugs get vertices 0,
        // 1, 2, 0, 1 of the sorted list.
        if (k >= sorted.size() || height(sorted[k]) - height(sorted[0]) > 42) k = 0;
        bugs[i].vertex = -1;
        bugs[i].next = sorted.empty() ? 0 : sorted[k++];
        // The number of vertices at which a bug prefers to go upward; a graph of 300 vertices
        // gives 0 to 20.
        bugs[i].climbCount = randomInt(0, graphVertexCount / 15);
    }
    return true;
}

// Bugs keep their positions here. As each target equals the position, the next ground step puts
// them down on the floor.
void CBugs::dropTarget() {
    swarmTarget = nullptr;
    targetModel = nullptr;
    swarmMode = 0;
    for (int i = 0; i < count; ++i) {
        bugs[i].vertex = -1;
        bugs[i].state = 0;
        bugs[i].target = bugs[i].position;
    }
}

// Mesh points are fixed-point with 256 to the unit. They go through the target's transform into
// the world and then into the swarm's frame, so the target and its generated points must be valid.
CVector CBugs::modelPointInSwarm(int vertex) const {
    const int32_t* p = targetModel->points[vertex];
    const CVector local(p[0] / 256.0f, p[1] / 256.0f, p[2] / 256.0f);
    return worldToLocal(swarmTarget->localToWorld(local));
}

void CBugs::swarmingMode(float dt) {
    CCharacter* c = asCharacter(swarmTarget);
    // A target dropped, destroyed or given another model sends the swarm to the ground.
    if (!c || c->createStatus == kActorDestroyed || targetModel != &c->modelInstance || !c->hasModel() ||
        c->modelInstance.getModelPtr()->vertexCount[targetLod] < graphVertexCount) {
        dropTarget();
        return;
    }
    const int on = bugsOnBody();
    // Creeping and the floor grid matter only while some bugs are still on the ground.
    if (on < count) {
        if (!within(c->position - position, kNear)) creepToward(c, dt);
        updateFloorGrid();
    }
    if (on > 0) {
        biteTimer -= dt;
        if (biteTimer <= 0.0f) {
            // Adding the interval instead of resetting it carries the overshoot into the next
            // bite. Twenty bugs on the body do 1.0 a bite, about 5 a second.
            biteTimer += kBiteEvery;
            SDamageInfo bite;
            bite.amount = kBitePerBug * static_cast<float>(on);
            bite.attacker = this;
            bite.attackerCarrier = this;
            c->takeHit(&bite);
        }
    }
    if (!swarmTarget) return; // the bite may have ended it
    targetModel->ensurePoints(targetLod);
    for (int i = 0; i < count; ++i)
        swarmingBug(bugs[i], dt);
    computeSwarmBox();
    // Keeps the origin in the middle of the swarm as the body carries it along; the box has to be
    // fresh for this.
    recentre(localToWorld((swarmBox.min + swarmBox.max) * 0.5f));
}

void CBugs::swarmingBug(SBug& bug, float dt) {
    if (bug.vertex == -1) {
        const CVector point = modelPointInSwarm(bug.next);
        if (groundBug(bug, dt, &point)) takeNextEdge(bug);
        return;
    }
    float left = dt;
    // Bugs run one unit a second, and time left at the end of an edge carries over. At progress
    // 0.8 on an edge 0.1 long, 0.05 s leads to 1.3, leaving 0.03 s for the next edge. Three passes
    // bound the work on very short edges.
    for (int pass = 0; pass < 3 && left > 0.001f; ++pass) {
        if (bug.edgeLength <= 0.0f) {
            takeNextEdge(bug);
            continue;
        }
        bug.progress += left / bug.edgeLength;
        if (bug.progress <= 1.0f) break;
        left = (bug.progress - 1.0f) * bug.edgeLength;
        takeNextEdge(bug);
    }
    bug.progress = std::clamp(bug.progress, 0.0f, 1.0f);
    // Both ends are taken from the current points, so a bug moves with the body even between
    // vertices.
    const CVector a = modelPointInSwarm(bug.vertex), b = modelPointInSwarm(bug.next);
    bug.position = a + (b - a) * bug.progress;
    // The frame of the edge on the surface: forward along the edge, up along the triangle's normal.
    const CDeformableModel* body = targetModel->getModelPtr();
    const int t = swarmGraph[bug.vertex].firstTriangle;
    CVector up(0, 1, 0);
    if (t >= 0 && t < body->triCount[targetLod]) {
        const uint16_t* i = body->triList[targetLod][t].index;
        const CVector p0 = modelPointInSwarm(i[0]), p1 = modelPointInSwarm(i[1]),
                      p2 = modelPointInSwarm(i[2]);
        const CVector n = cross(p1 - p0, p2 - p0);
        if (n.length() > 0.0f) up = n * (1.0f / n.length());
    }
    CVector forward = b - a;
    // A degenerate edge, or one parallel to the normal, gives no frame, and the bug keeps its last
    // orientation.
    if (forward.length() <= 0.0f) return;
    forward = forward * (1.0f / forward.length());
    CVector right = cross(up, forward);
    if (right.length() <= 1e-6f) return;
    right = right * (1.0f / right.length());
    // Recomputed because the triangle's normal need not be square to the edge; the three axes must
    // be perpendicular to form a rotation.
    up = cross(forward, right);
    CXForm frame;
    for (int row = 0; row < 3; ++row) {
        frame.r(row, 0) = (&right.x)[row];
        frame.r(row, 1) = (&up.x)[row];
        frame.r(row, 2) = (&forward.x)[row];
    }
    bug.orient = xformToAngles(frame);
}

// Makes the vertex ahead the current one and picks a random neighbour to run to. Turning back is
// avoided, and so is going lower while climbCount lasts. If that rules out everything, any
// neighbour will do; a vertex without neighbours sends the bug back, or leaves it there on an edge
// of length 0.
void CBugs::takeNextEdge(SBug& bug) {
    const int previous = bug.vertex;
    bug.vertex = bug.next;
    bug.progress = 0.0f;
    const SGraphVertex& v = swarmGraph[bug.vertex];
    const int32_t* here = targetModel->points[bug.vertex];
    int candidates[kMaxNeighbours];
    int n = 0;
    for (int i = 0; i < v.neighbourCount; ++i) {
        const int other = v.neighbours[i];
        if (other == previous) continue;
        if (bug.climbCount > 0 && targetModel->points[other][1] < here[1]) continue;
        candidates[n++] = other;
    }
    if (n == 0)
        for (int i = 0; i < v.neighbourCount; ++i)
            candidates[n++] = v.neighbours[i];
    if (bug.climbCount > 0) --bug.climbCount;
    if (n == 0)
        bug.next = previous >= 0 ? previous : bug.vertex;
    else
        bug.next = candidates[randomInt(0, n - 1)];
    const int32_t* there = targetModel->points[bug.next];
    const CVector d((there[0] - here[0]) / 256.0f, (there[1] - here[1]) / 256.0f,
                    (there[2] - here[2]) / 256.0f);
    bug.edgeLength = d.length();
}

int CBugs::render() {
    if (drawnIntoBackground || gRenderer->isShadowMode()) return 0;
    pushTransform();
    // The box is in local space, so it is tested after the swarm's transform has been pushed.
    const int visible = swarmBox.isVisible(false) ? 1 : 0;
    if (visible)
        for (int i = 0; i < count; ++i) {
            const SBug& bug = bugs[i];
            CKeyFramedModelInstance& model = bugModels[bug.model];
            // Also covers a swarm without models, whose bugs all carry index 0.
            if (!model.modelPtr) continue;
            const float offset[3] = {bug.position.x, bug.position.y, bug.position.z};
            gRenderer->pushTransform(bug.orient.x, bug.orient.y, bug.orient.z, offset);
            // The offset above is local to the swarm, but the lighting is taken at the bug's world
            // position.
            int32_t at[3];
            localToWorld(bug.position).toFixed(at);
            if (gSet) gSet->setUniformLighting(at);
            gRenderer->setShade(0xffff);
            model.draw(0.0f, kRenderFlags);
            gRenderer->popTransform();
        }
    if (gSet) gSet->setUniformLighting(nullptr);
    popTransform();
    return visible;
}
