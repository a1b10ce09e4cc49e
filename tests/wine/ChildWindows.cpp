// Lists the child windows of a top-level window, as Windows lays them out,
// so that a test under Wine can find a part of the window by what it is
// (its window class) rather than by how it looks. One line a window, every
// level down:
//   CLASS LEFT TOP RIGHT BOTTOM
// (the class name, then its rectangle in screen coordinates). Status 1 when
// no top-level window has the title.
//
// Usage: kestrel_child_windows TITLE

#include <windows.h>

#include <cstdio>

namespace {

BOOL CALLBACK print(HWND window, LPARAM) {
    char name[256] = "";
    GetClassNameA(window, name, sizeof name);
    RECT rect{};
    GetWindowRect(window, &rect);
    std::printf("%s %ld %ld %ld %ld\n", name, rect.left, rect.top, rect.right, rect.bottom);
    return TRUE;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kestrel_child_windows TITLE\n");
        return 2;
    }
    // In the display's own pixels: else, on a scaled desktop, Windows (and
    // Wine 10) would scale every rectangle to 96 dots per inch for this
    // process.
    // Per monitor where the system knows it (Wine 10 does), as the programs
    // declare themselves: a rectangle then comes as the program has it.
    using SetContext = BOOL(WINAPI *)(HANDLE);
    const auto setContext = reinterpret_cast<SetContext>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleA("user32.dll"), "SetProcessDpiAwarenessContext")));
    if (!setContext || !setContext(reinterpret_cast<HANDLE>(-4)))  // per monitor, version 2
        SetProcessDPIAware();
    HWND top = FindWindowA(nullptr, argv[1]);
    if (!top) return 1;
    EnumChildWindows(top, print, 0);  // the children's children too
    return 0;
}
