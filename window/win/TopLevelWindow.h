#pragma once
// Inside the Windows window layer only: what a TopLevelWindow handle stands for.

#include <windows.h>

#include <string>

struct TopLevelWindow {
    HWND window;
    std::string title;       // the program's file name without ".exe", in the ANSI code page
    std::wstring wideTitle;  // the same, whole

    // SoWin's window procedure is an ANSI one, which would take the title
    // in the ANSI code page: straight to the default procedure, which keeps
    // it whole.
    void showWideTitle() const {
        DefWindowProcW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wideTitle.c_str()));
    }
};
