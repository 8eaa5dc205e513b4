#pragma once

class QComboBox;
namespace db { class Database; }

// The branch box of the card screens: every branch name, set to the
// operator's branch and open to change only for an operator of all branches.
namespace BranchList {
void fill(QComboBox *box, db::Database &db);
}
