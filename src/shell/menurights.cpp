#include "menurights.h"
#include "db.h"
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSet>

void ApplyMenuRights(const QSqlDatabase& db, QMenuBar* menu, const QString& operatorCode)
{
    SqlQuery pub(db, QStringLiteral("select * from yhqxb where loginuser=:tjq1"));
    pub.bind(QStringLiteral("tjq1"), operatorCode).exec();
    QSet<QString> granted;
    bool any = false;
    while (pub.next()) {
        any = true;
        granted.insert(pub.text(QStringLiteral("funcename")));
    }
    if (!any)
        return;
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
