// The renderer's small matrix library: 4 x 4 single-precision matrices in row-vector
// convention (p' = (x, y, z, 1) x M, so row 3 holds the translation), three stored transform
// slots and the one current matrix that the model-transform operations change.
//
// Every sum and product is a float operation in the order written here; the library builds
// with -ffp-contract=off so no two of them are fused.
#pragma once

#include <cstdint>

struct Matrix4 {
  float m[4][4];
};

enum TransformSlot : int32_t { kSlotWorld = 0, kSlotView = 1, kSlotProjection = 2 };
enum : int32_t { kTransformSlotCount = 3 };

struct TransformState {
  Matrix4 slots[kTransformSlotCount];  // world (stored, never read), view, projection
  // The current matrix. It starts as the identity, so a client that forgets LoadIdentity still
  // transforms through a defined matrix.
  Matrix4 current;
};
extern TransformState g_transforms;

void ResetTransformState();

// Copies m into slot 0, 1 or 2; any other slot is ignored.
void SetTransform(int32_t slot, const Matrix4& m);
void LoadIdentity();
Matrix4* GetCurrentMatrix(Matrix4* out);
void Mat4Copy(Matrix4* dst, const Matrix4* src);
// current := current x m.
void MultCurrentMatrix(const Matrix4* m);
// current := T x current: row 3 := x * row 0 + y * row 1 + z * row 2 + row 3.
void TranslateCurrent(float x, float y, float z);
// current := S x current: rows 0, 1, 2 scaled by x, y, z.
void ScaleCurrent(float x, float y, float z);
// current := R x current, a rotation about the X (rows 1 and 2) or Y (rows 0 and 2) axis.
void RotateX(float radians);
void RotateY(float radians);

// out = (p.x, p.y, p.z, 1) x current; out and p are separate.
void TransformPoint(float out[4], const float p[3]);
// out = (n.x, n.y, n.z) x the current matrix's upper 3 x 3.
void TransformNormal(float out[3], const float n[3]);
// v *= 1 / sqrt(x^2 + y^2 + z^2); a zero vector becomes NaN, as callers expect.
void Vec3Normalize(float v[3]);
float Vec3Dot(const float a[3], const float b[3]);
float* Vec4Set(float v[4], float x, float y, float z, float w);

// A view matrix looking from eye at target (fourth components ignored); the current matrix is
// not touched.
Matrix4* LookAtMatrix(Matrix4* out, const float eye[4], const float target[4], const float up[4]);
// The projection built in the current matrix (which keeps it) and copied to out.
Matrix4* PerspectiveMatrix(Matrix4* out, float nearZ, float farZ, float fovY, float aspect);
