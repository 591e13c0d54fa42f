/*
 * Serializes mesh sources into entry bytes and parses the packtool mesh text into them.
 * WriteMeshEntry writes the tag, the counts, the vertices and the batch table through one
 * ByteWriter and a SerialStream over it, then writes all the triangles. MakeMeshVertex and
 * MakeMeshTriangle fill the records, and MeshTextToEntry builds a MeshSource line by line before
 * writing it. Override fields in the source replace the stored counts and offsets, while the real
 * vectors are still written in full.
 */
#include "tools/meshwriter.h"

#include <cstdlib>
#include <sstream>

#include "data/bytes.h"
#include "data/serial.h"
#include "screen/mesh.h"

namespace {

bool Fail(std::string* error, const std::string& text) {
  *error = text;
  return false;
}

}  // namespace

std::vector<uint8_t> WriteMeshEntry(const MeshSource& source) {
  std::vector<uint8_t> out;
  ByteWriter w(&out);
  SerialStream s(w);
  w.U8(uint8_t(source.tag[0]));
  w.U8(uint8_t(source.tag[1]));
  const uint64_t n = source.vertices.size(), m = source.batches.size();
  // A non-negative override is stored in place of the real count, but all n vertices are still
  // written, so the stored count and the actual count can differ.
  w.U32(uint32_t(source.vertexCount >= 0 ? uint64_t(source.vertexCount) : n));
  for (MeshVertex v : source.vertices) Sync(s, v);
  w.U32(uint32_t(source.batchCount >= 0 ? uint64_t(source.batchCount) : m));
  // The triangles follow the batch table, batch after batch.
  uint64_t at = kMeshHeaderSize + n * kMeshVertexSize + m * kMeshBatchSize;
  for (const MeshSourceBatch& b : source.batches) {
    MeshEntryBatch stored{};
    stored.enabled = b.enabled;
    stored.triangleOffset = uint32_t(b.triangleOffset >= 0 ? uint64_t(b.triangleOffset) : at);
    stored.triangleCount =
        int32_t(b.triangleCount >= 0 ? uint64_t(b.triangleCount) : b.triangles.size());
    stored.depthBiasFlag = b.depthBiasFlag;
    stored.textureIndex = b.textureIndex;
    stored.colour = b.colour;
    Sync(s, stored);
    at += b.triangles.size() * kMeshTriangleSize;
  }
  // Triangles are written after the whole table, in the same batch order used to compute the
  // offsets.
  for (const MeshSourceBatch& b : source.batches)
    for (MeshTriangle t : b.triangles) Sync(s, t);
  return out;
}

MeshVertex MakeMeshVertex(float x, float y, float z) {
  MeshVertex v{};
  v.position[0] = x;
  v.position[1] = y;
  v.position[2] = z;
  // Every field but the position and the normal's z stays zero from value-initialisation.
  v.normal[2] = -1.0f;
  return v;
}

MeshTriangle MakeMeshTriangle(int32_t a, int32_t b, int32_t c, const float su[3], const float sv[3],
                              float side, uint32_t colour) {
  MeshTriangle t{};
  t.index[0] = a;
  t.index[1] = b;
  t.index[2] = c;
  for (int k = 0; k < 3; k++) {
    t.corner[k].su = su[k];
    t.corner[k].sv = sv[k];
    // u and v are su and sv divided by side: su 32 over side 64 gives u 0.5. A side of 0 or less
    // leaves them 0.
    t.corner[k].u = side > 0 ? su[k] / side : 0.0f;
    t.corner[k].v = side > 0 ? sv[k] / side : 0.0f;
    t.corner[k].colour = colour;
  }
  return t;
}

bool MeshTextToEntry(const std::string& text, std::vector<uint8_t>* entry, std::string* error) {
  MeshSource mesh;
  float side = 0;
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); number++) {
    // Everything from '#' on is dropped. An empty or blank line yields no word and is skipped,
    // though it still counts toward line numbers.
    std::istringstream words(line.substr(0, line.find('#')));
    std::string kind;
    if (!(words >> kind)) continue;
    const std::string where = "line " + std::to_string(number) + ": ";
    if (kind == "v") {
      float x, y, z;
      if (!(words >> x >> y >> z)) return Fail(error, where + "v needs X Y Z");
      mesh.vertices.push_back(MakeMeshVertex(x, y, z));
    } else if (kind == "side") {
      // side holds for every later t line until the next side line; triangles before any side line
      // get u and v of 0.
      if (!(words >> side) || side <= 0) return Fail(error, where + "side needs a size");
    } else if (kind == "batch") {
      MeshSourceBatch b;
      std::string colour;
      if (!(words >> b.textureIndex >> colour))
        return Fail(error, where + "batch needs TEXTURE COLOUR");
      // strtoul with base 0 reads 0x as hex and a leading 0 as octal, and anything else as
      // decimal.
      b.colour = uint32_t(strtoul(colour.c_str(), nullptr, 0));
      mesh.batches.push_back(b);
    } else if (kind == "t") {
      int32_t a, b, c;
      float su[3], sv[3];
      if (!(words >> a >> b >> c >> su[0] >> sv[0] >> su[1] >> sv[1] >> su[2] >> sv[2]))
        return Fail(error, where + "t needs A B C and three SU SV");
      if (mesh.batches.empty()) return Fail(error, where + "a triangle before any batch");
      const int32_t n = int32_t(mesh.vertices.size());
      // Indices are checked only against the vertices read so far, so a vertex must come before
      // the triangles that use it.
      if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n)
        return Fail(error, where + "a vertex index names no vertex");
      // The triangle joins the most recent batch and takes the default colour 0xFFFFFFFF.
      mesh.batches.back().triangles.push_back(MakeMeshTriangle(a, b, c, su, sv, side));
    } else {
      return Fail(error, where + "unknown item '" + kind + "'");
    }
  }
  // A batch with no triangles is accepted; only missing vertices or a missing batch fail.
  if (mesh.vertices.empty() || mesh.batches.empty())
    return Fail(error, "a mesh needs vertices and a batch");
  *entry = WriteMeshEntry(mesh);
  return true;
}
