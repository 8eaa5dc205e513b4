/*
 * Fills a branch box from x_fdmcb, selects the operator's branch and locks the box unless that
 * branch is 所有.
 */
#include "members/ui/BranchList.h"

#include "core/Session.h"
#include "core/db/Database.h"
#include "core/db/Query.h"

#include <QComboBox>

namespace BranchList {

void fill(QComboBox *box, db::Database &db)
{
    box->clear();
    db::Query q(db, QStringLiteral("select fdmc from x_fdmcb order by ") + db.dialect().orderByText(QStringLiteral("fdmc")));
    q.exec();
    while (q.next()) box->addItem(q.text(QStringLiteral("fdmc")));
    const QString mine = Session::current().OperatorBranch;
    // setCurrentText can select only a listed entry, so a missing branch is added first.
    if (box->findText(mine) < 0) box->addItem(mine);
    box->setCurrentText(mine);
    box->setEnabled(mine == QStringLiteral("所有"));
}

}
