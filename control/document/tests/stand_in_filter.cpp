// A filter library that lacks ImportGR: the error path of a missing export,
// which the real library cannot show.
#include <windows.h>

#include <cstdint>

extern "C" {
int32_t WINAPI SetICGMReg(const char*)
{
    return 0;
}
int32_t WINAPI GetFilterInfo(int16_t, const char*, HGLOBAL*, uint32_t)
{
    return 0;
}
int32_t WINAPI GetFilterPref(HINSTANCE, HWND, HGLOBAL, uint32_t)
{
    return 0;
}
int32_t WINAPI CIX_RegisterCallback(int32_t, void*, int32_t)
{
    return 0;
}
int32_t WINAPI CIX_DecodeSdr(const void*, int32_t, int32_t*, int32_t*, void**, int32_t*)
{
    return 1;
}
void WINAPI CIX_DecodeFree(void*) {}
}
