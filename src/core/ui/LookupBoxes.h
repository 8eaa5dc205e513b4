#pragma once

class QComboBox;
namespace db { class Database; }

// The branch and operator boxes of the query screens.
namespace LookupBoxes {

// "所有" and every branch; set to the operator's branch, open only to an
// operator of all branches.
void fillBranches(QComboBox *box, db::Database &server, bool withAll = true);
// The branch box of the card and goods screens: every branch name, set to the
// operator's branch and open to change only for an operator of all branches.
void fillBranchList(QComboBox *box, db::Database &db);
// The same list read again when it is empty at use: a screen opened while
// the server was down has none to offer.
void refillEmptyBranchList(QComboBox *box, db::Database &db);
// "所有" and every operator name.
void fillOperators(QComboBox *box, db::Database &server);

}
