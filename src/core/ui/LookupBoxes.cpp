/*
 * Fills combo boxes with branch names from x_fdmcb and operator names from userk, in the order the
 * database's dialect gives. Both branch fills then show the session's branch and enable the box
 * only when that branch is "所有". The operator fill starts on "所有" and leaves the box's enabled
 * state alone.
 */
#include "core/ui/LookupBoxes.h"

#include "core/Session.h"
#include "core/db/Database.h"
#include "core/db/Query.h"

#include <QComboBox>

namespace LookupBoxes {

void fillBranches(QComboBox *box, db::Database &server, bool withAll)
{
    box->clear();
    const QString all = QStringLiteral("所有");
    if (withAll) box->addItem(all);
    db::Query q(server, QStringLiteral("select fdmc from x_fdmcb order by ") +
                            server.dialect().orderByText(QStringLiteral("fdmc")));
    q.exec();
    while (q.next()) {
        const QString b = q.text(QStringLiteral("fdmc"));
        // The branch table holds "所有" itself; it is listed once, or not at all.
        if (b == all || box->findText(b) >= 0) continue;
        box->addItem(b);
    }
    const QString mine = Session::current().OperatorBranch;
    box->setEditable(true);
    // Works for a branch missing from the list because the box is editable by now; otherwise
    // setCurrentText could only select a listed item.
    box->setCurrentText(mine);
    box->setEnabled(mine == all);
}

void fillBranchList(QComboBox *box, db::Database &db)
{
    box->clear();
    db::Query q(db, QStringLiteral("select fdmc from x_fdmcb order by ") + db.dialect().orderByText(QStringLiteral("fdmc")));
    q.exec();
    while (q.next()) box->addItem(q.text(QStringLiteral("fdmc")));
    const QString mine = Session::current().OperatorBranch;
    // This fill does not make the box editable, so the operator's branch must be an item before
    // setCurrentText can select it.
    if (box->findText(mine) < 0) box->addItem(mine);
    box->setCurrentText(mine);
    box->setEnabled(mine == QStringLiteral("所有"));
}

void refillEmptyBranchList(QComboBox *box, db::Database &db)
{
    // A completed fill leaves at least the operator's branch.
    if (box->count() == 0) fillBranchList(box, db);
}

void fillOperators(QComboBox *box, db::Database &server)
{
    box->clear();
    box->setEditable(true);
    box->addItem(QStringLiteral("所有"));
    db::Query q(server, QStringLiteral("select loginuser from userk order by ") +
                            server.dialect().orderByText(QStringLiteral("loginuser")));
    q.exec();
    while (q.next()) box->addItem(q.text(QStringLiteral("loginuser")));
    box->setCurrentText(QStringLiteral("所有"));
}

}
