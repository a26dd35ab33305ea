/*
 * Finds where a chosen model vertex lies in the world, falling back to the actor's position.
 */
#include "core/items/model_vertex.h"

#include "core/base/console.h"
#include "core/model/keyframed_model.h"

// With 11 frames, an opening of 0.57 gives 5.7 and so frame 5, while 1.5 gives 15, which is
// limited to frame 10.
CVector modelVertexPosition(const CVantorActor& actor, const CKeyFramedModelInstance& model, int index,
                            float opening, const char* what) {
    const CKeyFramedModel* m = model.modelPtr;
    if (!m) return actor.position;
    if (index < 0 || index >= m->vertexCount) {
        gConsole->printf("%s - vertex %d outside the model %s for %s\n", what, index, model.modelName,
                         actor.name);
        return actor.position;
    }
    // The opening may lie outside 0..1 (rising and sliding doors, a lever from a file).
    const int frame = m->clampFrame(saturateToInt(static_cast<double>(m->frameCount - 1) * opening));
    const int32_t* v = m->getFrameVertices(frame)[index];
    // This is 1/256, so a stored 384 becomes 1.5.
    const float k = 0.00390625f;
    return actor.localToWorld(
        {static_cast<float>(v[0]) * k, static_cast<float>(v[1]) * k, static_cast<float>(v[2]) * k});
}
