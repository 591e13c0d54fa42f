// "C3" mesh entries, the keyed mesh list and the mesh texture.
#include "screen/mesh.h"

#include <cstdlib>
#include <cstring>

#include "data/bytes.h"
#include "data/pack.h"
#include "image/decode.h"
#include "image/surface.h"
#include "platform/platform.h"
#include "render3d/texture.h"
#include "screen/flyers.h"

namespace {

// The two tag bytes every entry must begin with, compared byte by byte.
const uint8_t kMeshTag[kMeshTagSize] = {'C', '3'};

// Every count, offset and index of an entry checked against the entry
// before anything is allocated: the entry's own numbers are never trusted
// as lengths or addresses.
struct MeshLayout {
  // Counts as CheckMeshEntry proved them; ReadMeshEntry sizes its three allocations from these,
  // not from a second read of the entry.
  int32_t vertexCount, batchCount, triangleCount;
};

// Walks the batch's triangleCount records from triangleOffset and rejects any vertex index outside
// 0 to vertices - 1; a seek or record that runs off the entry also gives false.
bool CheckTriangles(const uint8_t* data, size_t size, const MeshEntryBatch& b, int32_t vertices) {
  ByteReader in(data, size);
  if (!in.Seek(b.triangleOffset)) return false;
  for (int32_t i = 0; i < b.triangleCount; i++) {
    MeshTriangle t;
    if (!ReadRecord(in, &t)) return false;
    for (int32_t index : t.index)
      if (index < 0 || index >= vertices) return false;
  }
  return true;
}

// For example, with n = 2 and m = 1, the batch count lies at 2 + 4 + 72 = 78 and the table ends at
// 110. A batch of 3 triangles must then start at 110 or later, and its 300 bytes must fit in size
// - 110, so size must be at least 410.
bool CheckMeshEntry(const uint8_t* data, size_t size, MeshLayout* layout) {
  if (size < kMeshHeaderSize || memcmp(data, kMeshTag, kMeshTagSize) != 0) return false;
  const uint64_t n = LoadLe32(data + kMeshTagSize);
  // The sums are 64-bit, so a vertex count near 2^32 times 36 cannot wrap; it fails the size test
  // instead.
  const uint64_t batchCountAt = kMeshTagSize + 4 + n * kMeshVertexSize;
  if (batchCountAt + 4 > size) return false;
  const uint64_t m = LoadLe32(data + batchCountAt);
  const uint64_t tableEnd = batchCountAt + 4 + m * kMeshBatchSize;
  if (tableEnd > size) return false;
  // Each batch's triangles lie after the table and inside the entry, and
  // together take no more bytes than lie there: ranges that shared bytes
  // would let a small entry claim copies without end.
  ByteReader table(data + batchCountAt + 4, size_t(m) * kMeshBatchSize);
  uint64_t triangles = 0;
  for (uint64_t j = 0; j < m; j++) {
    MeshEntryBatch b;
    // The result goes unchecked because this reader spans exactly the m records already shown to
    // lie inside the entry.
    ReadRecord(table, &b);
    if (b.triangleCount < 0) return false;
    if (b.triangleCount == 0) continue;  // nothing is read from its offset
    const uint64_t end = uint64_t(b.triangleOffset) + uint64_t(b.triangleCount) * kMeshTriangleSize;
    if (b.triangleOffset < tableEnd || end > size) return false;
    triangles += uint64_t(b.triangleCount);
    // The running total bounds all batches together. With 300 bytes after the table, one batch of
    // 3 triangles fits, but a second batch claiming the same bytes fails here.
    if (triangles * kMeshTriangleSize > size - tableEnd) return false;
    if (!CheckTriangles(data, size, b, int32_t(n))) return false;
  }
  layout->vertexCount = int32_t(n);
  layout->batchCount = int32_t(m);
  layout->triangleCount = int32_t(triangles);
  return true;
}

// n records of T, zeroed; a count of 0 gets a block too, so null always
// means no memory.
template <typename T>
T* AllocRecords(int32_t n) {
  // calloc zero-fills, so any record field the reader leaves alone starts at zero.
  return static_cast<T*>(calloc(n > 0 ? size_t(n) : 1, sizeof(T)));
}

}  // namespace

// The field order here is the byte order of the entry, so reordering these calls changes the
// format that is read.
void Sync(SerialStream& s, MeshVertex& v) {
  SyncArray(s, v.position, 3);
  s.U32(v.unused0);
  SyncArray(s, v.normal, 3);
  SyncArray(s, v.unused1, 2);
}

void Sync(SerialStream& s, MeshEntryBatch& b) {
  s.I32(b.enabled);
  s.U32(b.triangleOffset);
  s.I32(b.triangleCount);
  s.I32(b.depthBiasFlag);
  s.I32(b.vertexBase);
  s.I32(b.textureIndex);
  s.U32(b.colour);
}

void Sync(SerialStream& s, MeshCorner& c) {
  s.F32(c.u);
  s.F32(c.v);
  s.F32(c.su);
  s.F32(c.sv);
  s.U32(c.colour);
}

void Sync(SerialStream& s, MeshTriangle& t) {
  s.U32(t.unused0);
  SyncArray(s, t.index, 3);
  s.U32(t.unused1);
  SyncArray(s, t.corner, 3);
  s.Bytes(t.unused2, sizeof t.unused2);
}

// Validation and reading are separate passes; once CheckMeshEntry succeeds, the reads follow the
// same layout without checking again. The triangles of all batches are packed into one array in
// batch-table order, and `first` is the sum of the earlier batches' counts.
MeshReadResult ReadMeshEntry(const uint8_t* data, size_t size, MeshArrays* out) {
  *out = MeshArrays{};
  MeshLayout layout;
  if (!data || !CheckMeshEntry(data, size, &layout)) return kMeshDamaged;
  MeshArrays mesh{};
  mesh.vertices = AllocRecords<MeshVertex>(layout.vertexCount);
  mesh.batches = AllocRecords<MeshBatch>(layout.batchCount);
  mesh.triangles = AllocRecords<MeshTriangle>(layout.triangleCount);
  if (!mesh.vertices || !mesh.batches || !mesh.triangles) {
    FreeMeshArrays(&mesh);
    return kMeshNoMemory;
  }
  ByteReader in(data, size);
  in.Skip(kMeshTagSize + 4);
  SerialStream s(in);
  SyncArray(s, mesh.vertices, size_t(layout.vertexCount));
  in.Skip(4);
  int32_t first = 0;
  for (int32_t j = 0; j < layout.batchCount; j++) {
    MeshEntryBatch stored;
    Sync(s, stored);
    MeshBatch& b = mesh.batches[j];
    b.enabled = stored.enabled;
    b.triangles = mesh.triangles + first;
    b.triangleCount = stored.triangleCount;
    b.depthBiasFlag = stored.depthBiasFlag;
    b.vertexBase = stored.vertexBase;
    b.textureIndex = stored.textureIndex;
    b.colour = stored.colour;
    if (stored.triangleCount > 0) {
      // A separate reader keeps the main stream on the batch table, because triangle offsets need
      // not follow table order.
      ByteReader at(data, size);
      at.Seek(stored.triangleOffset);
      SerialStream ts(at);
      SyncArray(ts, mesh.triangles + first, size_t(stored.triangleCount));
    }
    // `first` stays within layout.triangleCount because it sums the same counts CheckMeshEntry
    // totalled.
    first += stored.triangleCount;
  }
  mesh.vertexCount = layout.vertexCount;
  mesh.batchCount = layout.batchCount;
  mesh.triangleCount = layout.triangleCount;
  *out = mesh;
  return kMeshRead;
}

// Resetting to empty makes a second call free nothing twice.
void FreeMeshArrays(MeshArrays* mesh) {
  if (!mesh) return;
  free(mesh->vertices);
  free(mesh->batches);
  free(mesh->triangles);
  *mesh = MeshArrays{};
}

// Returns the first match; keys are unique because CreateMeshNode refuses a key in use.
MeshArrays* FindMesh(int32_t key) {
  for (Mesh* m = g_meshEffect.meshList; m; m = m->next)
    if (m->key == key) return &m->arrays;
  return nullptr;
}

Mesh* CreateMeshNode(int32_t key) {
  if (FindMesh(key)) return nullptr;
  // calloc zeroes the arrays and prev, so the new head starts empty with no previous node.
  Mesh* m = static_cast<Mesh*>(calloc(1, sizeof(Mesh)));
  if (!m) return nullptr;
  m->key = key;
  m->next = g_meshEffect.meshList;
  if (m->next) m->next->prev = m;
  g_meshEffect.meshList = m;
  return m;
}

void FreeMeshes(int32_t key) {
  Mesh* next;
  for (Mesh* m = g_meshEffect.meshList; m; m = next) {
    // The successor is saved before the node may be freed.
    next = m->next;
    if (key != kAllMeshes && m->key != key) continue;
    if (m->prev)
      m->prev->next = m->next;
    else
      g_meshEffect.meshList = m->next;
    if (m->next) m->next->prev = m->prev;
    FreeMeshArrays(&m->arrays);
    free(m);
  }
}

void LoadMesh(int32_t key, int scn, int grp) {
  uint32_t length = 0;
  uint8_t* entry = LoadPackEntryOrReport(scn, grp, &length);
  if (!entry) return;
  // A key already in use keeps its mesh; the entry is just freed.
  if (!FindMesh(key)) {
    MeshArrays arrays;
    MeshReadResult read = ReadMeshEntry(entry, length, &arrays);
    if (read == kMeshDamaged) {
      NotePackDamage("it is no whole C3 mesh");
      ReportPackFault();
    } else if (Mesh* node = CreateMeshNode(key)) {
      // After kMeshNoMemory the arrays are empty, but the node is still created.
      node->arrays = arrays;  // empty when there was no memory for it
    } else {
      // The key was checked as free above, so this path is reached when the node allocation fails.
      FreeMeshArrays(&arrays);
    }
  }
  free(entry);
}

// The first argument is ignored. The texture is added only while the mesh under kFlyerMeshKey
// exists, and a failed add is only traced.
void LoadMeshTexture(int32_t, int scn, int grp) {
  Surface* image = DecodePackEntry(scn, grp);
  if (image && FindMesh(kFlyerMeshKey) && AddTexture(image) < 0)
    DebugTrace("pack entry %d:%d gives no texture", scn, grp);
  FreeSurface(image);
}
