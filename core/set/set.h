// CVantorSet (gSet), the loaded set: its cameras, lights, rooms, director boxes, fog and the set file's
// other values, the load of a set, its actor lists, its ray state with the stack of saved states, and the
// collision and ray queries that test the world grid first and the set's actors second.
#pragma once

#include "core/math/bounding_box.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/set/collision_type.h"
#include "core/set/set_lighting.h"
#include "core/set/set_limits.h"
#include "core/set/set_records.h"

#include <cstdint>

class CVantorActor;
class CInStream;
class COutStream;
class CDeformableModelInstance;
class CKeyFramedModelInstance;
struct SCylinderSweep;
struct SDamageInfo;
class CVantorLight;
struct SPointLight;
struct SFaceRecord;
struct SPolyRecord;
struct SPackedTri;

enum GroundType {
    eGroundDefault = 0,
    eGroundNone = 1,
    eGroundConcrete = 2,
    eGroundDirt = 3,
    eGroundGrass = 4,
    eGroundMetal = 5,
    eGroundWater = 6,
    eGroundWood = 7,
    eGroundMarble = 8,
    eGroundMud = 9,
    eGroundCarpet = 10,
    eGroundGlass = 12,
    eGroundGravel = 13,
    eGroundLeaves = 14,
};

enum RayType {
    eRayDefault = 0,           // movement and floor queries; characters answer as cylinders
    eRayExact = 1,             // characters answer with their posed mesh
    eRayThroughCharacters = 2, // characters answer eCollisionNone
    eRayLaser = 3,             // set only by setRayTypeLaser
};

// One actor query and its answer.
struct SCollisionInfo {
    int32_t rayType;
    int32_t laserParams[4];
    float cylinderBottom; // relative to the actor's height
    float cylinderTop;
    float cylinderRadius;
    CDeformableModelInstance* deformableModelInstancePtr;
    CKeyFramedModelInstance* keyFramedModelInstancePtr;

    SCollisionInfo() : rayType(0), deformableModelInstancePtr(nullptr), keyFramedModelInstancePtr(nullptr) {}
};

constexpr int kMaxIgnoredActors = 10;
constexpr int kRaytraceStackSize = 5;

// The set's ray settings and last results; saved on a stack of five.
struct SRaytraceState {
    int32_t rayType;
    int32_t laserParams[4];
    int32_t ignoreCount; // -1: every actor is ignored
    int32_t skipCharacters;
    CVantorActor* ignoreList[kMaxIgnoredActors];
    CVector rayStart, rayEnd;
    float lastFraction;
    float gridFraction;
    CVector gridNormal;
    int32_t gridGroundType;
    int32_t boxCollisionOnly;
    CVector hitNormal;
    int32_t groundType;
    CVector hitPoint;
    CVantorActor* hitActor;
    int32_t hitTriangle;
    int32_t hitPart;
};

struct SSetActorList {
    int32_t count = 0;
    CVantorActor* actors[kMaxSetActors] = {};
};

constexpr int kMaxSetRooms = 20;
constexpr int kMaxDirectorBoxes = 250;
constexpr int kMaxSetMirrors = 100;

// An oriented box: centre, half extents, orientation built from three angles, then one word (the room
// type of a room, the group link of a director box).
struct SSetBox {
    CVector centre;
    CVector halfExtents;
    CMatrix orientation;
    int32_t value = 0;

    // Each component of the transposed orientation times (p - centre) within its half extent.
    bool contains(const CVector& p) const;
};

struct SVDBox : SSetBox {};

struct SMirror;
class C3DSLight;

constexpr int kMaxSpotLights = 96; // spot lights of one set, each with its master engine light
constexpr int kMaxMirrors = 99;    // visible mirrors of one view

// Pass bits of an actor's renderFlags.
enum RenderPass {
    eRenderDynamicLight = 0x01, // dynamic-light and head-view passes
    eRenderShadow = 0x02,       // static-light shadow pass
    eRenderMain = 0x04,
    eRenderSecond = 0x08,
    eRenderCameraChange = 0x10,
    eRenderStaticLights = 0x20,
};

class CVantorSet {
  public:
    struct SRoom : SSetBox {};

    int32_t cameraCount = 0;
    C3DSCamera cameras[kMaxSetCameras];
    int32_t lightCount = 0;
    C3DSLight lights[kMaxSetLights];
    char geometryName[32] = {}; // the geometry now in the world grid
    float defaultAmbient = 0.0f;
    CVector sunDirection;
    float sunIntensity = 0.0f;
    SSetActorList setActors;  // every actor of the mission in this set (the mission fills it)
    SSetActorList characters; // the set's characters
    SSetActorList enemies;
    SSetActorList targets;
    SSetActorList wayPoints;
    SSetActorList collisionActors; // rebuilt by buildCollisionActorList
    SSetActorList renderedActors;
    SFogBlock fog;
    SFogBlock currentFog;
    int32_t debugOutlines = 0;
    int32_t reverbPreset = 0;
    int32_t vertexLightMode = 0;
    int32_t packedNormals = 0;
    int32_t setModelOn = 0;
    char setModelName[16] = "none";
    int32_t trainGroundOn = 0;
    float compassOffset = 0.0f; // radians
    int32_t version = 0;        // of the set file being or last loaded
    int32_t mirrorCount = 0;
    SMirror* mirrors[kMaxSetMirrors] = {};
    CVantorActor* mirrorPanes[kMaxSetMirrors] = {}; // the pane each visible mirror belongs to
    int32_t moonOn = 0;
    int32_t lightsOn = 1;
    int32_t quickLightOn = 0;
    int32_t quickLightDirection[3] = {-37000, -37000, 37000};
    int32_t quickLightAmbient = 640;
    int32_t sparseNormals = 0;
    int32_t flatLighting = 0; // while set, the vertex lighting uses no normals
    int32_t colorScale[3] = {65536, 65536, 65536};
    int32_t fogOverride = 0;           // the front end's fog override is on
    int32_t fogOverrideBounds[3] = {}; // its three bound values
    int32_t fogOverrideDistance = 0;
    int32_t currentCamera = -1, previousCamera = -1;
    float recentCameraTimer = 0.0f;
    int32_t cameraOnHold = 0;
    float holdTime = 0.0f;
    int32_t defaultRoomType = 0;
    int32_t roomCount = 0;
    SRoom rooms[kMaxSetRooms];
    int32_t directorBoxCount = 0;
    SVDBox directorBoxes[kMaxDirectorBoxes];
    int32_t defaultGroundType; // reported for grid surfaces whose triangle carries none
    int32_t staticPassActive = 0;
    SSetActorList drawList;
    int32_t skyOn = 0;
    char skyName[32] = {};
    int32_t skyParam = 0;
    SMirror* mirrorView = nullptr;
    int32_t refreshRequested = 0;
    int32_t uniformLightingOn = 0;
    int32_t uniformColor[3] = {};
    int32_t weatherMode = 0;
    // The next render clears the frame buffer once.
    int32_t setJustLoaded = 0;
    SRaytraceState ray; // the live ray state: settings and the last query's results
    // The scene (core/set/set_scene.cpp): the master spot lights and the sun's 16.16 light vector (the
    // current camera's static and omni lights are gSetLights').
    CVantorLight* masterSpotList[kMaxSpotLights] = {};
    int32_t sunLightVector[3] = {};
    float drawDistance[kMaxSetActors] = {};   // squared camera distance of each drawList entry
    int32_t headViewActive = 0;               // a head view draws its depth frame
    CVantorActor* currentActor = nullptr;     // the actor being processed
    CVector wind{0, 0, 0};                    // the current view's fog drift, or what a prop blows
    CVector mainViewPosition, mainViewAngles; // the renderer's camera while a mirror view is up
    float mainViewFieldOfView = 0.0f;

    CVantorSet();
    CVantorSet(const CVantorSet&) = delete;
    CVantorSet& operator=(const CVantorSet&) = delete;

    // Loads the set whose file is models\<path> (a missing file is fatal), its geometry into the world
    // grid (a missing one shows a warning and waits for a key), and resets the path maps.
    void load(const char* path);
    // The set file's text: header, lights, cameras, rooms, ground type, reverb, obsolete block, director
    // boxes and PVS lists. The geometry file name it names goes to geometryFile (32 bytes). Counts beyond
    // their tables are fatal; lines that do not read keep their defaults with a console line.
    void readSetFile(CInStream* in, const char* fileName, char* geometryFile);

    // Settings (they stay in force for every later query until reset).
    void resetRaytraceState();
    void ignore(CVantorActor* actor);
    void ignoreAllActors();
    void ignoreCharacters();
    void useBoxCollisionOnly();
    void setRayType(int type);
    void setRayTypeLaser(int p0, int p1, int p2, int p3);
    void pushRaytraceState();
    void popRaytraceState();
    void buildCollisionActorList();

    // Queries. Results beyond the return value stay in `ray` for the caller to read at once.
    float traceRay(const CVector& start, const CVector& end);
    float getFloorHeight(const CVector& point, float radius);
    float getCeilingHeight(const CVector& point);
    float sweepCylinder(float x, float z, float dx, float dz, float radius, float bottom, float top);
    int sweepCylinderAgainstBox(SCylinderSweep* sweep, const CBoundingBox3D& localBox,
                                const CVector& position, const CMatrix& matrix);
    int isSegmentBlocked(const CVector& start, const CVector& end);
    int isVoxelLineBlocked(const CVector& start, const CVector& end);
    float traceBallistic(const CVector& start, const CVector& launch);
    int isUnderWater(const CVector& point);
    void hitCharactersAlongSegment(const CVector& start, const CVector& end, const SDamageInfo* damage);
    void blockActorVolume(CVantorActor* actor);
    void unblockActorVolume(CVantorActor* actor);
    void resetActorVolumes();

    // The virtual director (core/set/director.cpp). chooseCamera returns 1 when it switched (or on a start
    // without a hero); mode 0 per frame, 1 a full pass, 2 also past a hold and for any best camera.
    int chooseCamera(CVantorActor* hero, int mode);
    void switchCamera(int index, float holdSeconds);
    void cancelCameraHold();
    // Director boxes joined by overlap; every camera's directorGroup follows its position.
    void groupDirectorBoxes();
    int directorBoxRoot(int box);
    int getDirectorGroup(const CVector& point); // -1 outside every box
    // Reads data\<name>, or renders every thumbnail and writes it (a stale file is rendered again).
    void loadZThumbs(const char* name);

    // The set's block of a saved game: the cameras' enabled flags (core/set/set_state.cpp). A count that
    // differs from the set's shows a warning and restores the first flags; a bad version or a cut block is
    // fatal.
    int saveState(COutStream* stream);
    void loadState(CInStream* stream);
    int findCamera(const char* name); // case ignored; -1 when none
    void enableCamera(int index, int on);
    void enableCameraGroup(int group, int on);
    // The camera's ambient level (0..1); the current camera's reaches the view camera at once.
    void setCameraAmbient(int index, float ambient);
    void setGroupAmbient(int group, float ambient);
    // Every camera whose name matches the pattern ("*", "?", case ignored) joins the group; answers how
    // many matched.
    int setCameraGroup(const char* pattern, int group);
    // The first spot light of that name (case ignored) and its engine light (the master list entry of the
    // same spot count, null beyond it or before the scene); null and null when no spot light matches.
    C3DSLight* findSpotLight(const char* name, CVantorLight** engineLight);
    // The first actor of setActors with that name (case ignored); null when none.
    CVantorActor* findSetActor(const char* name);
    void setSunlight(float x, float y, float z, float intensity);
    // Starts a shake of the view camera (durations in seconds).
    void shakeScreen(float amplitude, float attack, float sustain, float decay);
    int getRoomTypeAt(const CVector& point);
    // The master spot lights' on flags, in master order: states[0] is their count, then one flag each
    // (states holds 1 + kMaxSpotLights). The setter changes nothing unless states[0] is that count.
    void getSpotLightStates(int* states);
    void setSpotLightStates(const int* states);
    // After a renderer change: the lens-flare and glare textures cached again, the water's registered.
    void reloadTextures();
    // The class lists from setActors, in order: rendered actors (either draw pass), characters, enemies
    // (also targets), way points, and shot triggers that ask to be aimed at (targets).
    void buildActorClassLists();

    // Lighting services (core/set/set_lighting.cpp; the lists and the frame in core/set/set_lighting.h).
    // Points are world units x 256, normals 16.16 (unit 65536), intensities 0..0xFFFF.
    // A light that is off or listed is ignored; a fifth is fatal "Too many dynamic lights!".
    void addDynamicLight(CVantorLight* light);
    // Ignored below radius 1.0 or with 100 listed.
    void addPointLight(SPointLight* light);
    void removePointLight(SPointLight* light);
    void addViewPointLight(SPointLight* light); // for the renderer's current view index; at most 100
    // No origin: world space with every light. No orientation: the identity. Lights are selected lazily.
    void setLightingFrame(const CVector* origin, const CVector* angles, const CVector* boxMin,
                          const CVector* boxMax, const CMatrix* orientation);
    int32_t sumLightAtPoint(const int32_t point[3], const int32_t* normal);
    void lightVertexColor(const int32_t point[3], const int32_t* normal, int index, int fullBright);
    void lightVertexColorRun(const int32_t point[3], const int32_t* normal, int index, int n);
    // n object points into gRenderVertices 0..n-1; more than the vertex array holds is fatal.
    void rotateVerticies(int n, const int32_t (*points)[3]);
    // faceKind below 1: packed triangles (SPackedTri); 1..3: 60-byte triangles; 4: 72-byte faces.
    void lightVerticies(int n, int faceCount, void* faces, const int32_t (*points)[3], int faceKind,
                        const int32_t (*normals)[3]);
    void addProjectedBounds(int n);
    void setColorScale(int32_t r, int32_t g, int32_t b); // 16.16
    // The fog override the front end turns on around its menu drawing: on with its three bound values,
    // or off (the values kept); and its distance.
    void setFogOverride(int on, int32_t a, int32_t b, int32_t c);
    void setFogOverrideDistance(int32_t distance);
    void setUniformLighting(const int32_t* point); // none: off
    void setGamma(int32_t gamma);                  // 16.16
    // Draw wrappers: halo polygons under the game's lightDebug2, mirror clipping in a mirror view.
    void drawFaceList(const SFaceRecord* faces, int count, int32_t mode);
    void drawGZFacetList(const SPackedTri* tris, int count, int32_t mode);
    void drawTriList(const SFaceRecord* faces, int count, int32_t mode);
    void drawPolygonList(const uint16_t* lists, int count, int stride, int32_t mode);
    int drawFlatPolygon(const SPolyRecord* poly);
    bool isPolygonVisible(const SPolyRecord* poly);
    // The omni tint of water at a + b (world units) into vertex index's colour.
    void omniTint(const CVector& a, const CVector& b, int index);

    // The scene and the camera change (core/set/set_scene.cpp).
    void initScene();
    void releaseScene();
    // Fatal for an index outside the cameras.
    void setCameraView(int index);
    void resizeView(int height);
    void requestCameraRefresh() { refreshRequested = 1; }
    // The record of the camera shown; null while none is.
    const C3DSCamera* currentCameraRecord() const {
        return currentCamera >= 0 && currentCamera < cameraCount ? &cameras[currentCamera] : nullptr;
    }
    // The current camera again, keeping previousCamera (not a camera change for the director).
    void refreshCameraView();
    void processLights();
    void markActorMoved(CVantorActor* actor);
    // The static geometry: pvsMode 1 draws with (or captures) the current camera's PVS list.
    void drawStatic(float distance, int pvsMode);

    // The frame (core/set/set_frame.cpp; moving the actors, process, with the actors in
    // core/character/set_actor_pass.cpp).
    void process();
    void render();
    void renderStaticLights();
    // flags: 12 main frame, 16 camera change, 1 dynamic light, 34 static light, -1 every bit.
    void buildDrawList(int flags);
    void renderActorPass(int second);
    void renderBackgroundPass(int flag);
    void buildMirrorList();
    void setupMirrorView(int index);
    void restoreMainView();
    void renderHeroHeadView();
    void renderMonsterVision(CVantorActor* actor);
    void drawLightDepthMaps();

    // Convenience reads of the last results.
    CVantorActor* getHitActor() const { return ray.hitActor; }
    const CVector& getHitNormal() const { return ray.hitNormal; }
    const CVector& getHitPoint() const { return ray.hitPoint; }
    int getGroundType() const { return ray.groundType; }

    // The set's side of its collision with the actors (core/character/set_actor_pass.cpp).
    int isIgnored(CVantorActor* actor);
    // A query record carrying the set's ray type and laser parameters.
    SCollisionInfo rayQueryInfo() const;
    // eCollisionNone for an ignored actor; else the actor's answer with both model pointers cleared first.
    CollisionType askActor(CVantorActor* actor, SCollisionInfo* info);
    float traceActors(float minimum, const CVector& start, const CVector& end, float maximum);
};

// The one set of the program.
extern CVantorSet* gSet;
// Milliseconds per second of frame time for a count of timer ticks (the frame's timing lines).
double frameTimingValue(uint32_t ticks);
// How many states the saved-state stack holds (shared by the whole program).
int raytraceStackDepth();
