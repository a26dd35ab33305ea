// CBugs, a swarm of crawling bugs placed as one enemy: on the ground they scurry over a small patch of floor
// (following its height through a 12 x 12 grid of samples) and may creep toward the hero; on reaching a
// character they climb its skinned mesh along a graph of its triangles' edges and bite it. The swarm itself
// cannot be hurt.
#pragma once

#include "core/character/enemy.h"
#include "core/math/bounding_box.h"
#include "core/model/keyframed_manager.h"

class CDeformableModelInstance;

class CBugs : public CEnemy {
    DECLARE_ACTOR_TYPE(CBugs)

    static constexpr int kMaxBugs = 400;
    static constexpr int kMaxModels = 4;
    static constexpr int kMaxGraphVertices = 700;
    static constexpr int kMaxNeighbours = 8;
    static constexpr int kGrid = 12;

    struct SBug {
        int state = 0; // 0 on the ground or on the way to the body
        int model = 0;
        CVector position{0, 0, 0}; // swarm space
        CVector orient{0, 0, 0};   // pitch, heading, bank
        CVector target{0, 0, 0};
        int vertex = -1; // the graph vertex it sits on; -1 while not yet on the body
        int next = 0;
        float progress = 0.0f;
        float edgeLength = 0.0f;
        int climbCount = 0;
    };
    struct SGraphVertex {
        int neighbourCount = 0;
        int firstTriangle = 0;
        int neighbours[kMaxNeighbours] = {};
    };

    int swarmMode = 0;
    int count = 50;
    SBug bugs[kMaxBugs];
    int modelCount = 3;
    CKeyFramedModelInstance bugModels[kMaxModels];
    float floorGrid[kGrid][kGrid] = {};
    ActorRef swarmTarget;
    CDeformableModelInstance* targetModel = nullptr; // the target's body, while it is the same one
    int targetLod = 0;
    int graphVertexCount = 0;
    SGraphVertex swarmGraph[kMaxGraphVertices];
    int allowChase = 0;
    int allowSwarm = 0;
    char allowChaseEvent[100] = "true";
    char allowSwarmEvent[100] = "true";
    char animateEvent[100] = "false";
    CBoundingBox3D swarmBox;
    int gridCellX = -9999, gridCellZ = -9999;
    float gridOriginX = 0.0f, gridOriginZ = 0.0f;
    float biteTimer = 0.0f;

    // The floor query of the grid (world x and z; the height is the start of the downward search).
    static float (*floorQuery)(const CVector& point);

    CBugs();

    void setup() override;
    void process(float dt) override;
    int render() override;
    CBoundingBox3D getLocalBox() override;
    CollisionType getCollisionInfo(SCollisionInfo* info) override;
    void archive() override;
    int takeHit(SDamageInfo* damage) override;
    int getDeathState() override;

    void addSwarmGraphEdge(int from, int to, int triangle);
    // Builds the graph from the level's triangles of the model.
    void buildSwarmGraph(const CDeformableModelInstance& model, int lod);
    // Starts swarming on the character; false when its model has no level small enough (or none).
    bool startSwarming(CVantorActor* character);
    void updateFloorGrid();
    // Moves the swarm to the world point, keeping every bug, the box and the grid where they are in the
    // world.
    void recentre(const CVector& point);
    // The highest grid sample around the actor-space point.
    float floorHeightAt(float x, float z) const;
    void computeSwarmBox();
    int bugsOnBody() const;

  private:
    void groundMode(float dt);
    void swarmingMode(float dt);
    // Moves the bug over the floor toward its target (forced: that one, else new random ones); whether it
    // reached a forced target.
    bool groundBug(SBug& bug, float dt, const CVector* forced);
    void swarmingBug(SBug& bug, float dt);
    void takeNextEdge(SBug& bug);
    CVector modelPointInSwarm(int vertex) const;
    // Tries a move of 2 x dt toward the character through the path map; recentres when the box holds it.
    void creepToward(CVantorActor* target, float dt);
    void dropTarget();
};
