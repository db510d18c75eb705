#pragma once

// Finds a menu's action by its text, in the menu and its submenus, as a user would look for it.

#include <QAction>
#include <QMenu>
#include <QString>

namespace easel::test {

inline QAction* findAction(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions()) {
        if (a->text() == text)
            return a;
        if (a->menu())
            if (QAction* inner = findAction(a->menu(), text))
                return inner;
    }
    return nullptr;
}

}  // namespace easel::test
