/*
 * Keeps three stored transform slots and one current matrix, and applies them in row-vector form.
 * The translate, scale and rotate operations premultiply onto the current matrix, and
 * TransformPoint and TransformNormal read it, so vertices get whatever it holds when they are
 * submitted. LoadIdentity and PerspectiveMatrix overwrite the current matrix, so a projection
 * built after a model transform replaces that transform.
 */
#include "render3d/matrix.h"

#include <cmath>
#include <cstring>

TransformState g_transforms;

namespace {

void SetIdentity(Matrix4* m) {
  // All-zero bytes are 0.0f in IEEE floats, so only the diagonal needs setting.
  memset(m, 0, sizeof *m);
  for (int32_t i = 0; i < 4; i++) m->m[i][i] = 1.0f;
}

// The float work of a rotation pair: new a = ca * a + sa * b, new b = cb * b + sb * a (old rows).
void RotateRows(float* a, float* b, float ca, float sa, float cb, float sb) {
  for (int32_t j = 0; j < 4; j++) {
    // Both old values are kept so row b is computed from a's value before this pass.
    float oldA = a[j], oldB = b[j];
    a[j] = ca * oldA + sa * oldB;
    b[j] = cb * oldB + sb * oldA;
  }
}

void Sub3(float out[3], const float a[4], const float b[4]) {
  for (int32_t i = 0; i < 3; i++) out[i] = a[i] - b[i];
}

}  // namespace

void ResetTransformState() {
  for (Matrix4& slot : g_transforms.slots) SetIdentity(&slot);
  SetIdentity(&g_transforms.current);
}

void SetTransform(int32_t slot, const Matrix4& m) {
  if (slot < 0 || slot >= kTransformSlotCount) return;
  g_transforms.slots[slot] = m;
}

void LoadIdentity() { SetIdentity(&g_transforms.current); }

Matrix4* GetCurrentMatrix(Matrix4* out) {
  *out = g_transforms.current;
  return out;
}

void Mat4Copy(Matrix4* dst, const Matrix4* src) { memcpy(dst, src, sizeof *dst); }

void MultCurrentMatrix(const Matrix4* m) {
  // A copy of the old matrix, since each of its rows is read for four columns while the same row
  // is being overwritten.
  const Matrix4 a = g_transforms.current;
  for (int32_t i = 0; i < 4; i++)
    for (int32_t j = 0; j < 4; j++)
      g_transforms.current.m[i][j] = a.m[i][0] * m->m[0][j] + a.m[i][1] * m->m[1][j] +
                                     a.m[i][2] * m->m[2][j] + a.m[i][3] * m->m[3][j];
}

void TranslateCurrent(float x, float y, float z) {
  float(*r)[4] = g_transforms.current.m;
  // From the identity, TranslateCurrent(1, 2, 3) makes row 3 (1, 2, 3, 1), so TransformPoint maps
  // the origin to (1, 2, 3, 1).
  for (int32_t j = 0; j < 4; j++) r[3][j] = x * r[0][j] + y * r[1][j] + z * r[2][j] + r[3][j];
}

void ScaleCurrent(float x, float y, float z) {
  float(*r)[4] = g_transforms.current.m;
  for (int32_t j = 0; j < 4; j++) {
    r[0][j] *= x;
    r[1][j] *= y;
    r[2][j] *= z;
  }
}

void RotateX(float radians) {
  float c = cosf(radians), s = sinf(radians);
  RotateRows(g_transforms.current.m[1], g_transforms.current.m[2], c, -s, c, s);
}

void RotateY(float radians) {
  float c = cosf(radians), s = sinf(radians);
  RotateRows(g_transforms.current.m[0], g_transforms.current.m[2], c, s, c, -s);
}

void TransformPoint(float out[4], const float p[3]) {
  const float(*m)[4] = g_transforms.current.m;
  for (int32_t j = 0; j < 4; j++)
    out[j] = p[0] * m[0][j] + p[1] * m[1][j] + p[2] * m[2][j] + m[3][j];
}

void TransformNormal(float out[3], const float n[3]) {
  const float(*m)[4] = g_transforms.current.m;
  for (int32_t j = 0; j < 3; j++) out[j] = n[0] * m[0][j] + n[1] * m[1][j] + n[2] * m[2][j];
}

void Vec3Normalize(float v[3]) {
  float scale = 1.0f / sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  for (int32_t i = 0; i < 3; i++) v[i] *= scale;
}

float Vec3Dot(const float a[3], const float b[3]) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

float* Vec4Set(float v[4], float x, float y, float z, float w) {
  v[0] = x;
  v[1] = y;
  v[2] = z;
  v[3] = w;
  return v;
}

Matrix4* LookAtMatrix(Matrix4* out, const float eye[4], const float target[4], const float up[4]) {
  float z[3], y[3], x[3];
  Sub3(z, target, eye);
  Vec3Normalize(z);
  float upDotZ = Vec3Dot(up, z);
  // Removes up's component along z; an up parallel to the view direction leaves y zero, which the
  // normalisation turns into NaN.
  for (int32_t i = 0; i < 3; i++) y[i] = up[i] - z[i] * upDotZ;
  Vec3Normalize(y);
  // x = y cross z: y = (0, 1, 0) and z = (0, 0, 1) give x = (1, 0, 0).
  x[0] = y[1] * z[2] - y[2] * z[1];
  x[1] = y[2] * z[0] - y[0] * z[2];
  x[2] = y[0] * z[1] - y[1] * z[0];
  float(*m)[4] = out->m;
  for (int32_t i = 0; i < 3; i++) {
    m[i][0] = x[i];
    m[i][1] = y[i];
    m[i][2] = z[i];
    m[i][3] = 0.0f;
  }
  // Negating eye's dot product with each axis moves the eye to the origin of view space.
  m[3][0] = -Vec3Dot(eye, x);
  m[3][1] = -Vec3Dot(eye, y);
  m[3][2] = -Vec3Dot(eye, z);
  m[3][3] = 1.0f;
  return out;
}

Matrix4* PerspectiveMatrix(Matrix4* out, float nearZ, float farZ, float fovY, float aspect) {
  float q = farZ / (farZ - nearZ);
  LoadIdentity();
  float h = cosf(fovY / 2.0f) / sinf(fovY / 2.0f);
  float(*m)[4] = g_transforms.current.m;
  m[0][0] = h * aspect;
  m[1][1] = h;
  m[2][2] = q;
  // This copies view z into w, so after division z becomes q(1 - near / z): near 1 and far 101
  // give q = 1.01, mapping z = 1 to 0 and z = 101 to 1.
  m[2][3] = 1.0f;
  m[3][2] = -q * nearZ;
  *out = g_transforms.current;
  return out;
}
