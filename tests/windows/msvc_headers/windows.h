// Stand-in for the platform's <windows.h>: the one system function the sources call, imported from
// kernel32 with the system's calling convention.
#pragma once

extern "C" __declspec(dllimport) void __stdcall OutputDebugStringA(const char *text);
