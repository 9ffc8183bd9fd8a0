// VDC values and the VDC-to-device mapping of the current instance: the
// main and clip matrices, the stack of saved mappings, the conversions with
// the optional clamp, and the attribute defaults that follow the VDC extent.
#pragma once
#include <cstdint>

#include "interpreter/records/cgm_values.h"
#include "interpreter/records/driver_table.h"

// Value operations (the plain ones: records/cgm_values.h).
// out := a + b (a - b with subtract); the result takes a's tag.
void vdcValueAddSub(VdcValue a, VdcValue b, VdcValue* out, int subtract);
void addVdcPoints(const VdcPoint& p, const VdcPoint& q, VdcPoint* out);

// Conversions with the current mapping. out may be the memory of in: each
// point is read before its result is written, front to back.
void vdcToDevPoints(int n, const VdcPoint* in, DevicePoint* out);
void vdcToClipPoints(int n, const VdcPoint* in, DevicePoint* out);
void vdcToDevX(int n, const VdcValue* in, float* out);
void vdcToDevVectors(int n, const VdcPoint* in, DevicePoint* out);
void fitVectorToClamp(DevicePoint* v);
float vdcToDevLength(VdcValue length);
float vdcLengthAlong(float length, const VdcPoint& direction);
void normaliseVector(DevicePoint* v);
// One device coordinate through the clamp of the current instance.
float clampDeviceValue(float v);

// Mapping construction and stack.
int setupDeviceMatrix(float x1, float y1, float x2, float y2);
// The option's rotation in whole degrees (saturated, so any float is safe).
int rotationDegrees(float radians);
int rotateExtentForDriver(float* x1, float* y1, float* x2, float* y2);
int composeDeviceMatrix(const CgmMatrix& affine, int withClip);
// Position (1-based) of the new entry, or -68.
int pushDeviceMatrix(int position);
// 0, or -1 for a position not in use.
int selectDeviceMatrix(int position);
void freeDeviceMatrixStack();

// The background and picture modes and, once per picture, the device
// mapping (BEGIN PICTURE BODY, BEGIN SEGMENT, hatch and pattern definitions).
void sendBackgroundAndModes();
