#pragma once

#include "admin/MainMenuItems.h"
#include "app/ui/MainMenu.h"
#include "app/ui/MainWindow.h"

// The window of an operator granted every menu item, as admin is: every
// screen opens.
inline void grantEveryItem(MainWindow &w)
{
    QStringList all;
    for (const MainMenuItems::Item &it : MainMenuItems::all()) all << it.name;
    w.menu()->applyRights(all);
}
