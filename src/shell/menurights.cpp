/*
 * Turns the operator's grant rows into a set of granted keys, then walks each submenu of the bar.
 * Every item that is not a separator is enabled only when its object name is one of those keys.
 */
#include "shell/menurights.h"
#include "data/grants.h"
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSet>

void ApplyMenuRights(const QSqlDatabase& db, QMenuBar* menu, const QString& operatorCode)
{
    const QList<Grants::Function> rows = Grants::grantsOf(db, operatorCode);
    // With no grant rows nothing is changed, so the menu keeps whatever enabled state it already
    // had.
    if (rows.isEmpty())
        return;
    QSet<QString> granted;
    for (const Grants::Function& f : rows)
        granted.insert(f.key);
    for (QAction* top : menu->actions()) {
        QMenu* sub = top->menu();
        if (!sub)
            continue;
        // Top-level menus are never disabled.
        if (granted.contains(sub->objectName()) || granted.contains(top->objectName()))
            top->setEnabled(true);
        for (QAction* item : sub->actions())
            if (!item->isSeparator())
                item->setEnabled(granted.contains(item->objectName()));
    }
}
