// A box-man whose first level carries a given number of vertices, for the benchmarks that measure work
// bounded by a model's vertex count (a bug swarm's graph, a morph's points): the missing vertices hang as a
// sheet of skin on the right thigh, in triangles of the last part.
#pragma once

#include "tests/fixtures/dfm_writer.h"

namespace bench_models {

// The box-man (fixture::boxManModel) with its first level grown to `vertices` (unchanged when it already
// has that many).
inline fixture::DfmFile denseBoxMan(int vertices) {
    constexpr int kThigh = 22;
    constexpr int kColumns = 10;
    fixture::DfmFile file = fixture::boxManModel();
    fixture::DfmLod& lod = file.lods[0];
    const int first = static_cast<int>(lod.vertices.size());
    if (vertices <= first) return file;
    const int rows = (vertices - first + kColumns - 1) / kColumns;
    for (int v = first; v < vertices; ++v) {
        const int k = v - first;
        fixture::DfmInfluence skin;
        skin.bone = kThigh;
        skin.offset = {0.06 * (k % kColumns) - 0.3, static_cast<double>(k / kColumns) / rows, 0.25};
        lod.vertices.push_back({skin});
    }
    int added = 0;
    for (int r = 0; r + 1 < rows; ++r)
        for (int c = 0; c + 1 < kColumns; ++c) {
            const int a = first + r * kColumns + c, b = a + 1, d = a + kColumns, e = d + 1;
            if (e >= vertices) continue;
            fixture::DfmTriangle t1, t2;
            t1.vertex = {a, b, e};
            t2.vertex = {a, e, d};
            lod.triangles.push_back(t1); // the last part's triangles come last
            lod.triangles.push_back(t2);
            added += 2;
        }
    file.parts.back().counts[0][0] += added;
    return file;
}

} // namespace bench_models
