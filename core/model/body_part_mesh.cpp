/*
 * Sizes the lists of a cut-off body part's mesh with realloc, so entries that still fit survive a
 * change of count, and keeps its texture names in a table without duplicates.
 */
#include "core/model/body_part_mesh.h"

#include "core/base/fatal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

void CBodyPartMesh::setCounts(int vertices, int triangles) {
    if (vertices <= 0 && triangles <= 0) {
        std::free(vertexList);
        std::free(normalList);
        std::free(triList);
        std::free(triTextureList);
        vertexList = normalList = nullptr;
        triList = nullptr;
        triTextureList = nullptr;
        vertexCount = triCount = 0;
        return;
    }
    const size_t v = static_cast<size_t>(vertices > 0 ? vertices : 0),
                 t = static_cast<size_t>(triangles > 0 ? triangles : 0);
    // A list is never asked for 0 bytes: realloc may return null for that, which would look like
    // running out of memory. With 0 vertices and 5 triangles, the vertex list still gets room for
    // one 12-byte point.
    auto* newVertices = static_cast<int32_t(*)[3]>(std::realloc(vertexList, (v ? v : 1) * 12));
    // The new pointer is stored before the failure check, because a successful realloc has already
    // let go of the old block.
    if (newVertices) vertexList = newVertices;
    auto* newNormals = static_cast<int32_t(*)[3]>(std::realloc(normalList, (v ? v : 1) * 12));
    if (newNormals) normalList = newNormals;
    if (!newVertices || !newNormals)
        FATAL("CBodyPart::setCounts - out of memory for vertices - vertexCount = %d", vertices);
    auto* newTris = static_cast<STriFace*>(std::realloc(triList, (t ? t : 1) * sizeof(STriFace)));
    if (newTris) triList = newTris;
    auto* newTextures = static_cast<int32_t*>(std::realloc(triTextureList, (t ? t : 1) * 4));
    if (newTextures) triTextureList = newTextures;
    if (!newTris || !newTextures)
        FATAL("CBodyPart::setCounts - out of memory for triangles - triCount = %d", triangles);
    // Realloc leaves added space unset, so the entries from the old count up are cleared here:
    // going from 4 to 6 vertices clears 4 and 5. The stored counts must therefore change last.
    for (size_t i = static_cast<size_t>(vertexCount > 0 ? vertexCount : 0); i < v; ++i) {
        std::memset(vertexList[i], 0, 12);
        std::memset(normalList[i], 0, 12);
    }
    for (size_t i = static_cast<size_t>(triCount > 0 ? triCount : 0); i < t; ++i) {
        std::memset(&triList[i], 0, sizeof(STriFace));
        triList[i].count = 3;
        triTextureList[i] = 0;
    }
    vertexCount = static_cast<int32_t>(v);
    triCount = static_cast<int32_t>(t);
}

int CBodyPartMesh::findOrAddTexture(const char* textureName) {
    for (int i = 0; i < textureCount; ++i)
        if (strcasecmp(textureList[i].name, textureName) == 0) return i;
    if (textureCount >= kMaxBodyPartTextures) FATAL("Too many body part textures!");
    // The slot is reset before the name goes in, and the count rises only after its old value is
    // taken as the index.
    textureList[textureCount] = STextureHandle{};
    std::snprintf(textureList[textureCount].name, sizeof textureList[textureCount].name, "%s", textureName);
    return textureCount++;
}
