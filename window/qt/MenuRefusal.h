#pragma once
// Inside the Qt backend only: items of SoQt's popup menu that the program
// refuses, greyed out. SoQt makes its Qt menus at the first popUp, and its
// setMenuItemEnabled before then dies on a null pointer (SIGSEGV, SoQt
// 1.6.3); so the items are disabled as Qt shows each menu, found by their
// titles.

class MenuRefusal {
public:
    // From now on, the items of this title in every menu Qt shows.
    static void refuse(const char *title);
};
