// windows.h without the macros that would rename our own names (Canvas's
// TextOut and the core's ReplaceFile would become TextOutW and ReplaceFileW,
// and min/max break the standard library).
#pragma once
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#undef TextOut
#undef ReplaceFile
