#pragma once
// Inside the Windows window layer only: what a TopLevelWindow handle stands for.

#include <windows.h>

#include <string>

struct TopLevelWindow {
    HWND window;
    std::string title;       // the program's file name without ".exe", in the ANSI code page
    std::wstring wideTitle;  // the same, whole
};
