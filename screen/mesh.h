// Meshes of the flying-mesh effect: "C3" pack entries read into a keyed
// list of meshes, and the texture the meshes are drawn with.
//
// A "C3" entry, little-endian, fields back to back:
//
//   0            2 bytes    tag "C3"
//   2            4          vertex count n
//   6            36 * n     vertices (MeshVertex: position, 4 bytes, normal, 8 bytes)
//   6 + 36n      4          batch count m
//   10 + 36n     28 * m     batches (MeshEntryBatch below)
//   ...                     the batches' triangles (MeshTriangle, 100 bytes each)
//
// A batch's second field says where its triangles are: the byte offset,
// from the start of the entry, of its `triangleCount` triangle records,
// which lie after the batch table. The reader copies them with the mesh and
// points the in-memory batch at its copy; the entry's field is never taken
// as an address. Every triangle's three vertex indices name vertices of
// the mesh (0 to n - 1).
#pragma once

#include <cstddef>
#include <cstdint>

#include "data/serial.h"
#include "render3d/render3d.h"

enum : int32_t {
  kMeshTagSize = 2,
  kMeshVertexSize = 36,
  kMeshBatchSize = 28,
  kMeshTriangleSize = 100,
  // The smallest entry: tag, vertex count, batch count.
  kMeshHeaderSize = kMeshTagSize + 4 + 4,
  // The key opcodes load their mesh under, and the one the flyers draw.
  kFlyerMeshKey = 0,
  kAllMeshes = -1,  // FreeMeshes: every mesh
};

// A batch as the entry stores it.
struct MeshEntryBatch {
  int32_t enabled;
  uint32_t triangleOffset;  // from the start of the entry
  int32_t triangleCount;
  int32_t depthBiasFlag;
  int32_t vertexBase;
  int32_t textureIndex;
  uint32_t colour;
};

void Sync(SerialStream& s, MeshVertex& v);
void Sync(SerialStream& s, MeshEntryBatch& b);
void Sync(SerialStream& s, MeshCorner& c);
void Sync(SerialStream& s, MeshTriangle& t);

// A mesh's arrays, owned: the batches point into `triangles`.
struct MeshArrays {
  MeshVertex* vertices;
  int32_t vertexCount;
  MeshBatch* batches;
  int32_t batchCount;
  MeshTriangle* triangles;
  int32_t triangleCount;
};

enum MeshReadResult : int32_t { kMeshRead = 0, kMeshDamaged = 1, kMeshNoMemory = 2 };

// Reads a "C3" entry into new arrays. kMeshDamaged (no tag, counts or a
// triangle range beyond the entry, triangle ranges that share bytes, a
// vertex index outside the mesh) and kMeshNoMemory leave `out` empty.
MeshReadResult ReadMeshEntry(const uint8_t* data, size_t size, MeshArrays* out);
void FreeMeshArrays(MeshArrays* mesh);

// A node of the mesh list (g_meshEffect.meshList, newest first).
struct Mesh {
  int32_t key;
  MeshArrays arrays;
  Mesh* prev;
  Mesh* next;
};

// The mesh of the key, or null.
MeshArrays* FindMesh(int32_t key);
// A new empty node at the head; null when the key is in use or memory
// runs out.
Mesh* CreateMeshNode(int32_t key);
// The node of the key unlinked and freed; kAllMeshes frees every node.
void FreeMeshes(int32_t key);
// The entry read as a "C3" mesh under the key. A damaged entry or a key in
// use changes nothing; without memory for its arrays the node stays, empty.
void LoadMesh(int32_t key, int scn, int grp);
// The entry decoded as a picture and added as a texture, when mesh 0 is
// loaded.
void LoadMeshTexture(int32_t unused, int scn, int grp);
