#pragma once
#include <QString>
#include <functional>
#include <vector>

class QWidget;

// The main window's menu and navigation panel as data. The shell builds
// them; the program's own table, with the window each item opens, is in the
// wiring library (programMenu), which may reach every business library.

using WindowFactory = std::function<QWidget*()>;

// What choosing a menu item does.
enum class MenuDoes { OpenWindow, ShowHelp, Quit, Separator };

struct MenuItem {
    const char* name;      // object name: the grant rows and the tests find the item by it
    const char* caption;
    WindowFactory window = {}; // empty: the item stays disabled whatever the grants say
    MenuDoes does = MenuDoes::OpenWindow;
    bool forEveryone = false; // on before the login and after it, whatever the grants
    bool normalSize = false;  // shown in its own size, not maximised
};

struct MenuGroup {
    const char* name;
    const char* caption;
    std::vector<MenuItem> items;
};

struct NavButton {
    const char* name;
    const char* caption;
    const char* item; // the menu item it opens, if that item is enabled
};

struct MenuTable {
    std::vector<MenuGroup> menus;
    std::vector<NavButton> navigation;

    // nullptr when no item has that name.
    MenuItem* item(const QString& name)
    {
        for (MenuGroup& g : menus)
            for (MenuItem& i : g.items)
                if (QLatin1String(i.name) == name)
                    return &i;
        return nullptr;
    }
};
