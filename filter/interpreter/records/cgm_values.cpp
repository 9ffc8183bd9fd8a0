/*
 * Converts tagged VDC numbers to float or double and builds them from plain ones, setting the kind
 * together with the union member it selects, so that readers pick the right member; points do the
 * same for x and y.
 */
#include "interpreter/records/cgm_values.h"

float vdcFloat(VdcValue v)
{
    return v.kind == VdcInteger ? static_cast<float>(v.i) : v.r;
}

double vdcValue(VdcValue v) { return v.kind == VdcInteger ? double(v.i) : double(v.r); }

void vdcPointToFloats(const VdcPoint& p, float* x, float* y)
{
    *x = vdcFloat(p.x);
    *y = vdcFloat(p.y);
}

void makeRealVdcValue(float v, VdcValue* result)
{
    result->kind = VdcReal;
    result->r = v;
}

void makeIntVdcValue(int32_t v, VdcValue* result)
{
    result->kind = VdcInteger;
    result->i = v;
}

void makeRealVdcPoint(float x, float y, VdcPoint* result)
{
    makeRealVdcValue(x, &result->x);
    makeRealVdcValue(y, &result->y);
}

void makeIntVdcPoint(int32_t x, int32_t y, VdcPoint* result)
{
    makeIntVdcValue(x, &result->x);
    makeIntVdcValue(y, &result->y);
}
