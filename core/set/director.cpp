/*
 * Picks the set camera that shows the hero best. Overlapping director boxes are joined into
 * groups, and chooseCamera scores only the cameras in the hero's group, spreading a pass over
 * several calls with its progress kept in gDirector. A score comes from drawing the hero's box
 * against a small depth image of the scene as that camera sees it. So groupDirectorBoxes and
 * loadZThumbs have to run before the first choice. Work on the view, the images and the scores
 * goes through gDirectorServices, and an overlay shows the latest scores.
 */
#include "core/set/director.h"

#include "core/base/console.h"
#include "core/base/fatal.h"
#include "core/base/game_state.h"
#include "core/camera/camera.h"
#include "core/path/world_grid.h"
#include "core/set/set.h"
#include "core/set/set_actor_pass.h"
#include "core/set/zthumb.h"
#include "engine/2d/font2d.h"
#include "engine/2d/palette.h"
#include "engine/file/file.h"
#include "engine/fixed/fixed_view.h"
#include "engine/plugin/renderer_plugin.h"
#include "engine/render/renderer.h"
#include "wincore/display/frame_buffer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

SDirectorState gDirector;

namespace {

// Each bit of c picks the positive side of one axis: c = 5 is +x, -y, +z in the box's frame, then
// turned and moved into the world.
CVector corner(const SSetBox& box, int c) {
    const CVector local((c & 1) ? box.halfExtents.x : -box.halfExtents.x,
                        (c & 2) ? box.halfExtents.y : -box.halfExtents.y,
                        (c & 4) ? box.halfExtents.z : -box.halfExtents.z);
    return box.centre + box.orientation.transform(local);
}

// The segment a..b against the box in its own frame (slab test, faces inclusive).
bool segmentCrossesBox(const CVector& a, const CVector& b, const SSetBox& box) {
    const CVector p = box.orientation.transformTransposed(a - box.centre);
    const CVector q = box.orientation.transformTransposed(b - box.centre);
    const float start[3] = {p.x, p.y, p.z}, d[3] = {q.x - p.x, q.y - p.y, q.z - p.z};
    const float half[3] = {box.halfExtents.x, box.halfExtents.y, box.halfExtents.z};
    float lo = 0.0f, hi = 1.0f;
    for (int axis = 0; axis < 3; ++axis) {
        // A segment parallel to this pair of faces would divide by zero; it either lies between
        // them throughout or misses the box.
        if (d[axis] == 0.0f) {
            if (std::fabs(start[axis]) > half[axis]) return false;
            continue;
        }
        // The part of the segment between the two faces, as fractions of its length: half 1, start
        // -3 and d 4 give 0.5 to 1. If another axis allows only 0 to 0.4, lo exceeds hi and the
        // segment misses.
        float t0 = (-half[axis] - start[axis]) / d[axis], t1 = (half[axis] - start[axis]) / d[axis];
        if (t0 > t1) std::swap(t0, t1);
        lo = std::max(lo, t0);
        hi = std::min(hi, t1);
        if (lo > hi) return false;
    }
    return true;
}

// One direction only: the corners and edges of a against b. Edges run from a corner to the one
// with a further bit set, so each of the 12 is tested once.
bool touches(const SSetBox& a, const SSetBox& b) {
    for (int c = 0; c < 8; ++c) {
        const CVector p = corner(a, c);
        if (b.contains(p)) return true;
        for (int bit = 1; bit < 8; bit <<= 1)
            if (!(c & bit) && segmentCrossesBox(p, corner(a, c | bit), b)) return true;
    }
    return false;
}

// Refuses path separators, drive colons and "..", so the cache file stays directly in the data
// directory.
bool isPlainFileName(const char* name) {
    if (!name || !*name || std::strstr(name, "..")) return false;
    return !std::strpbrk(name, "/\\:");
}

// The renderer's depth rows and colour rows pointed at a thumbnail (colour into scratch, so the frame
// is not touched), and put back.
struct SRowRedirect {
    // One level of redirection only: a second save would overwrite the frame's own row pointers
    // with the thumbnail's, hence the fatal error.
    bool saved = false;
    uint8_t* rows[kZThumbHeight];
    uint32_t* zRows[kZThumbHeight];
    int32_t width, height;
};
SRowRedirect gRowRedirect;
uint32_t gThumbColour[kZThumbWidth * kZThumbHeight];

void saveZBufferTable(CZThumb& thumb) {
    SRowRedirect& r = gRowRedirect;
    if (r.saved) FATAL("saveZBufferTable - already saved!");
    r.saved = true;
    std::copy(FrameBuffer.rows, FrameBuffer.rows + kZThumbHeight, r.rows);
    std::copy(FrameBuffer.zRows, FrameBuffer.zRows + kZThumbHeight, r.zRows);
    r.width = FrameBuffer.width, r.height = FrameBuffer.height;
    for (int y = 0; y < kZThumbHeight; ++y) {
        FrameBuffer.zRows[y] = reinterpret_cast<uint32_t*>(thumb.depth) + y * kZThumbWidth;
        FrameBuffer.rows[y] = reinterpret_cast<uint8_t*>(gThumbColour + y * kZThumbWidth);
    }
    FrameBuffer.width = kZThumbWidth, FrameBuffer.height = kZThumbHeight;
}

void restoreZBufferTable() {
    SRowRedirect& r = gRowRedirect;
    if (!r.saved) FATAL("saveZBufferTable - not saved!");
    r.saved = false;
    std::copy(r.rows, r.rows + kZThumbHeight, FrameBuffer.rows);
    std::copy(r.zRows, r.zRows + kZThumbHeight, FrameBuffer.zRows);
    FrameBuffer.width = r.width, FrameBuffer.height = r.height;
}

// While one lives the renderer draws the thumbnail's view (its camera at 64 x 48, the field of view / 18
// as the projection scale) into the thumbnail's depth in software, shadow mode off.
class CThumbView {
  public:
    // The initialisers read the renderer's state before the body changes it; the destructor puts
    // it back, so an early return in a caller needs no cleanup.
    explicit CThumbView(CZThumb& thumb)
        : saved_(saveRendererView()), shadow_(gRenderer->isShadowMode()), accelerated_(gAccelerated) {
        gRenderer->setShadowMode(0);
        gAccelerated = 0; // the depth is drawn in software, whichever renderer shows the frames
        saveZBufferTable(thumb);
        gRenderer->setViewport(0, 0, kZThumbWidth - 1, kZThumbHeight - 1);
        gRenderer->setProjectionScale(thumb.fieldOfView);
        gRenderer->setCameraPosition(thumb.position);
        gRenderer->setCameraOrientation(thumb.angles);
        // Callers project world coordinates directly, so no object offset may remain from earlier
        // drawing.
        gRenderer->setObjectPositionFixed(0, 0, 0);
    }
    ~CThumbView() {
        gRenderer->restoreViewport();
        restoreZBufferTable();
        restoreRendererView(saved_);
        gRenderer->setShadowMode(shadow_);
        gAccelerated = accelerated_;
    }
    // A copy would restore twice, and the second restoreZBufferTable is fatal.
    CThumbView(const CThumbView&) = delete;
    CThumbView& operator=(const CThumbView&) = delete;

  private:
    SCameraViewState saved_;
    int shadow_;
    int accelerated_;
};

void renderZThumb(CZThumb* thumb, int) {
    if (!thumb->depth) return;
    CThumbView view(*thumb);
    std::fill(thumb->depth, thumb->depth + kZThumbWidth * kZThumbHeight, 0);
    gWorldGrid.drawGrid(9999.9f, 0);
}

// The hero box's faces over its corners (bit 1 maximum x, 2 maximum y, 4 maximum z).
constexpr int kHeroBoxFaces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                     {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
constexpr int kHeroSlot = kFirstScratchVertex;

// Places the hero's box in the camera's thumbnail view and adds up the counts of its six faces
// over the stored depth, scaled down for corners outside the view. A camera without depth memory
// scores 0.
float thumbPixelScore(CVantorSet* set, int camera, CVantorActor* hero) {
    CZThumb& thumb = gZThumbs[camera];
    if (!thumb.depth) return 0.0f;
    CThumbView view(thumb);
    const SActorPlace place = setActorPass().actorPlace(hero);
    const CBoundingBox3D& box = place.localBox;
    CMatrix turn;
    // The camera's own y angle replaces the hero's, so the score does not change as the hero turns
    // on the spot.
    turn.fromEulerAngles({place.orient.x, set->cameras[camera].angles.y, place.orient.z});
    uint32_t common = ~0u;
    for (int k = 0; k < 8; ++k) {
        const CVector local((k & 1) ? box.max.x : box.min.x, (k & 2) ? box.max.y : box.min.y,
                            (k & 4) ? box.max.z : box.min.z);
        const CVector world = place.position + turn.transform(local);
        const int32_t fixed[3] = {static_cast<int32_t>(world.x * 256), static_cast<int32_t>(world.y * 256),
                                  static_cast<int32_t>(world.z * 256)};
        common &= projectPointToVertex(kHeroSlot + k, fixed);
    }
    if (common & ~kClipOutside) return 0.0f; // every corner beyond one side of the view
    // Half a unit farther along each line of sight, so the box does not fight the surface it stands on.
    float factor = 1.0f;
    bool anyOutside = false;
    for (int k = 0; k < 8; ++k) {
        SRenderVertex& v = gRenderVertices[kHeroSlot + k];
        // Scaling x and y along with z keeps the corner at the same screen position up to
        // rounding: x = 256, z = 1280 becomes 281, 1408. Corners at or behind the camera stay put,
        // as the division needs z > 0.
        if (v.z > 0) {
            const int64_t z = v.z;
            v.x = static_cast<int32_t>(v.x * (z + 128) / z);
            v.y = static_cast<int32_t>(v.y * (z + 128) / z);
            v.z += 128;
            projectCameraVertex(v);
        }
        if (isOutside(v)) {
            anyOutside = true;
            // Penalties multiply per corner: two off the side and one behind give 0.5 * 0.5 *
            // 0.0625 = 1/64, turning 6400 pixels into 100.
            factor *= v.z <= 0 ? 0.0625f : 0.5f;
        }
    }
    gRenderer->setClipping(anyOutside ? 1 : 0);
    // Passed on as an SFaceRecord, so the prefix must stay directly in front of the vertices.
    struct {
        SPolyPrefix prefix;
        SFaceVertex v[4];
    } face = {};
    face.prefix.count = 4;
    int64_t pixels = 0;
    for (const auto& f : kHeroBoxFaces) {
        for (int k = 0; k < 4; ++k)
            face.v[k] = {kHeroSlot + f[k], 0, 0};
        pixels += gRenderer->vantorZFacetCount(reinterpret_cast<const SFaceRecord*>(&face));
    }
    gRenderer->setClipping(1);
    return static_cast<float>(pixels) * factor;
}

void showCamera(CVantorSet* set, int camera) {
    set->setCameraView(camera);
}

const SDirectorServices kDefaultServices = {showCamera, renderZThumb, thumbPixelScore};

} // namespace

// A changeable copy: assigning defaultDirectorServices() to it undoes a replacement.
SDirectorServices gDirectorServices = kDefaultServices;

const SDirectorServices& defaultDirectorServices() {
    return kDefaultServices;
}

// Both directions are needed: when a small box lies wholly inside a large one, only the small
// one's corners find the overlap.
bool directorBoxesOverlap(const SSetBox& a, const SSetBox& b) {
    return touches(a, b) || touches(b, a);
}

// A box's value links it to another box of its group, -1 marking the root. An index outside the
// table gives -1.
int CVantorSet::directorBoxRoot(int box) {
    if (box < 0 || box >= directorBoxCount) return -1;
    int root = box;
    // A link outside the table (never made here) ends the walk; a cycle cannot form because links only
    // ever join two different roots.
    for (int steps = 0; steps <= directorBoxCount; ++steps) {
        const int next = directorBoxes[root].value;
        if (next < 0 || next >= directorBoxCount) break;
        root = next;
    }
    // Points the whole walked chain straight at the root to shorten later walks: with links 2 to 1
    // and 1 to 0, asking for 2 leaves both linked to 0.
    while (box != root) {
        const int next = directorBoxes[box].value;
        directorBoxes[box].value = root;
        if (next < 0 || next >= directorBoxCount) break;
        box = next;
    }
    return root;
}

// Groups are transitive: if A overlaps B and B overlaps C, all three share a root even when A and
// C are apart. Cameras get their group last, once the links are final; one in no box gets -1, the
// same group as a hero outside.
void CVantorSet::groupDirectorBoxes() {
    for (int i = 0; i < directorBoxCount; ++i)
        directorBoxes[i].value = -1;
    for (int j = 0; j < directorBoxCount; ++j)
        for (int k = j + 1; k < directorBoxCount; ++k) {
            const int rj = directorBoxRoot(j), rk = directorBoxRoot(k);
            if (rj != rk && directorBoxesOverlap(directorBoxes[j], directorBoxes[k]))
                directorBoxes[rk].value = rj;
        }
    for (int i = 0; i < cameraCount; ++i)
        cameras[i].directorGroup = getDirectorGroup(cameras[i].position);
}

// The first box found is enough, because boxes sharing a point overlap and so have the same root.
int CVantorSet::getDirectorGroup(const CVector& point) {
    for (int i = 0; i < directorBoxCount; ++i)
        if (directorBoxes[i].contains(point)) return directorBoxRoot(i);
    return -1;
}

// The cheap tests come first, as the pixel score sets up a view and draws. A 0 still leaves the
// camera eligible as a fallback in chooseCamera.
float scoreCamera(CVantorSet* set, int camera, CVantorActor* hero, float radius) {
    const C3DSCamera& c = set->cameras[camera];
    if (!c.enabled) return 0.0f;
    const CVector position = setActorPass().actorPosition(hero);
    if ((c.position - position).length() > 200.0f) return 0.0f;
    if (!c.isInViewBox(position, radius)) return 0.0f;
    return gDirectorServices.pixelScore(set, camera, hero);
}

// Only records the request; the next chooseCamera call with a hero and a mode below 2 acts on it.
void CVantorSet::switchCamera(int index, float holdSeconds) {
    cameraOnHold = index;
    holdTime = holdSeconds;
}

// A tiny remainder instead of 0 lets the next chooseCamera see the hold run out, which forces a
// full pass at once; with 0 it would carry on with the gradual scan.
void CVantorSet::cancelCameraHold() {
    if (holdTime > 0.0f) holdTime = 1e-20f;
}

// Mode 0 scans gradually, mode 1 scores every camera in this call, and mode 2 also ignores a hold
// and sets the best camera even if it is current or scores 0. With a hero, returns 1 when a view
// was set, else 0; without one, always 1.
int CVantorSet::chooseCamera(CVantorActor* hero, int mode) {
    const float frameTime = gGameState->frameTime;
    if (!hero) {
        if (currentCamera < 0 && cameraCount > 0) gDirectorServices.setCameraView(this, 0);
        return 1;
    }
    if (currentCamera < 0) mode = 1;
    if (mode < 2 && holdTime > 0.0f) {
        holdTime -= frameTime;
        if (holdTime > 0.0f) {
            if (cameraOnHold < 0 || cameraOnHold >= cameraCount || cameraOnHold == currentCamera) return 0;
            gDirectorServices.setCameraView(this, cameraOnHold);
            return 1;
        }
        mode = 1;
    } else {
        holdTime = 0.0f;
    }
    // The returns above come before these changes; a return added below would have to restore
    // both.
    const int savedAccelerated = gAccelerated;
    const int savedShadow = gRenderer->isShadowMode();
    gAccelerated = 0;
    gRenderer->setShadowMode(0);

    const SActorPlace place = setActorPass().actorPlace(hero);
    const CBoundingBox3D& box = place.localBox;
    const float radius = 1.5f * std::max({box.max.x, box.max.y, box.max.z}) + 1.0f;
    const int group = getDirectorGroup(place.position + CVector(0, 3.0f, 0));

    int budget = cameraCount;
    auto fullPass = [&] {
        gDirector.scan = 0;
        previousCamera = -1;
        recentCameraTimer = 0.0f;
    };
    if (mode >= 1) {
        fullPass();
    } else {
        // About one pass per tenth of a second, with at least 3 cameras a call: 40 cameras at 0.05
        // s give 20, while at 0.005 s the 2 is raised to 3.
        budget = std::min(cameraCount, std::max(3, static_cast<int>(10.0f * cameraCount * frameTime)));
        recentCameraTimer -= frameTime;
        if (recentCameraTimer <= 0.0f) previousCamera = -1;
    }
    // Scores gathered so far belong to the old group, so the pass restarts and finishes within
    // this call.
    if (group != gDirector.lastGroup) {
        fullPass();
        budget = cameraCount;
        mode = std::max(mode, 1);
    }
    gDirector.lastGroup = group;
    gDirector.heroOutside = group == -1;

    int switched = 0;
    for (; budget > 0 && gDirector.scan < cameraCount; --budget, ++gDirector.scan) {
        const int i = gDirector.scan;
        float score;
        if (cameras[i].directorGroup != group) {
            // Below the -1 limit of the choice, so a camera of another group is never picked.
            score = -99999.9f;
        } else {
            score = scoreCamera(this, i, hero, radius);
            // Damps flicker between cameras: a current score of 100 counts as 300, so a rival with
            // 250 does not win, while the camera just left needs five times the score.
            if (mode == 0 && score > 0.0f) {
                if (i == currentCamera) score *= 3.0f;
                if (i == previousCamera) score *= 0.2f;
            }
        }
        gDirector.scores[i] = score;
    }
    if (gDirector.scan >= cameraCount) {
        int best = -1;
        // Runs only on a complete pass. Ties go to the lower index, and with no camera in the
        // group best stays -1 and the view is kept.
        for (int i = 0; i < cameraCount; ++i)
            if (gDirector.scores[i] > -1.0f && (best < 0 || gDirector.scores[i] > gDirector.scores[best]))
                best = i;
        if (best >= 0 &&
            (currentCamera < 0 || mode == 2 || (gDirector.scores[best] > 0.0f && best != currentCamera))) {
            moonOn = gDirector.heroOutside;
            gDirectorServices.setCameraView(this, best);
            switched = 1;
        }
        gDirector.scan = 0;
    }
    gAccelerated = savedAccelerated;
    gRenderer->setShadowMode(savedShadow);
    return switched;
}

// Fills the thumbnails from the cache file, or renders them all and writes the file anew. The
// camera's pose is copied first because rendering reads it from the thumbnail.
void CVantorSet::loadZThumbs(const char* name) {
    for (int i = 0; i < cameraCount; ++i) {
        CZThumb& thumb = gZThumbs[i];
        thumb.allocate();
        thumb.position = cameras[i].position;
        thumb.angles = cameras[i].angles;
        thumb.fieldOfView = cameras[i].fieldOfView / 18.0f;
    }
    const bool plain = isPlainFileName(name);
    if (!plain && gConsole)
        gConsole->printf("Thumbnail file name %s is not a plain name: not cached\n", name);
    if (plain) {
        const int64_t size = getFileSize("data", name);
        // A negative size means there is no file yet; a short read or rejected contents fall
        // through to rendering.
        if (size >= 0) {
            std::vector<uint8_t> bytes(static_cast<size_t>(size));
            std::FILE* file = openFile("data", name, "rb");
            const bool read = file && std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
            if (file) std::fclose(file);
            std::string error;
            if (read && readZThumbBytes(bytes.data(), bytes.size(), cameraCount, &error)) return;
            if (gConsole)
                gConsole->printf("Stale thumbnail file %s (%s): rendered again\n", name, error.c_str());
        }
    }
    for (int i = 0; i < cameraCount; ++i)
        gDirectorServices.renderZThumb(&gZThumbs[i], i);
    if (!plain) return;
    const std::string bytes = zThumbBytes(cameraCount);
    if (!writeFileReplacing("data", name, bytes.data(), static_cast<int>(bytes.size())))
        FATAL("Can't create %s", name);
}

namespace {

void putGrey(int x, int y, int grey) {
    // Rows are looked up in a table, so y is held to its limit as well as to the frame height.
    if (x < 0 || y < 0 || x >= FrameBuffer.width || y >= FrameBuffer.height || y >= kMaxScreenRows) return;
    uint8_t* row = FrameBuffer.rows[y];
    if (!row) return;
    const auto g = static_cast<uint32_t>(grey);
    if (FrameBuffer.bitsPerPixel == 32) {
        reinterpret_cast<uint32_t*>(row)[x] = g << gRedShift | g << gGreenShift | g << gBlueShift;
    } else if (FrameBuffer.bitsPerPixel == 16) {
        reinterpret_cast<uint16_t*>(row)[x] = packPixel16(g << 16 | g << 8 | g);
    } else {
        row[x] = static_cast<uint8_t>(quickMapIndex(grey, grey, grey));
    }
}

} // namespace

void drawDirectorOverlay(CVantorSet* set) {
    const int count = std::min(set->cameraCount, kMaxSetCameras);
    std::vector<int> order(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        order[static_cast<size_t>(i)] = i;
    // A stable sort keeps equal scores in camera order, so their images do not swap places between
    // frames.
    std::stable_sort(order.begin(), order.end(),
                     [](int a, int b) { return gDirector.scores[a] > gDirector.scores[b]; });
    const int shown = std::min(count, 9);
    const int bottom = FrameBuffer.height;
    int x = 2, y = bottom - 178, rows = 0;
    for (int n = 0; n < shown; ++n) {
        // On a frame 320 wide, 64-wide images start at 2, 68, 134 and 200; at 266 only 54 columns
        // remain, so nine images fall into rows of 4, 4 and 1.
        if (FrameBuffer.width - x < kZThumbWidth) {
            if (++rows > 2) break;
            x = 2;
            y += 88;
        }
        const int camera = order[static_cast<size_t>(n)];
        const CZThumb& thumb = gZThumbs[camera];
        if (thumb.depth)
            for (int ty = 1; ty < kZThumbHeight - 1; ++ty)
                for (int tx = 1; tx < kZThumbWidth - 1; ++tx) {
                    // Read as unsigned so a set top bit does not turn the depth negative, and the
                    // 1 added avoids dividing by zero. Larger depths are darker: 0xFFFF gives 255,
                    // 0x1FFFF gives 127.
                    const int64_t depth = static_cast<uint32_t>(thumb.depth[ty * kZThumbWidth + tx]);
                    putGrey(x + tx, y + ty, static_cast<int>(std::min<int64_t>(255, 0xFFFFFF / (depth + 1))));
                }
        // Works out to y - 11, just above the image in whichever row it is.
        drawString2D(set->cameras[camera].name, x, bottom - 189 + (y - (bottom - 178)));
        printString2D(x, y + kZThumbHeight, "%g", static_cast<double>(gDirector.scores[camera]));
        x += kZThumbWidth + 2;
    }
}
