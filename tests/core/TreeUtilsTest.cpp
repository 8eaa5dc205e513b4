/*
 * Checks that the category tree on screen and its rows in jf_qybsp stay in step. Tests put rows
 * straight into the table, build a TreeUtils over the shared view and call StartFill, then add,
 * rename or delete nodes and look at both the widget and the table. StartFill has to come after
 * the rows are inserted, since the nodes are looked up in the filled view.
 */
#include "support/DbFixture.h"
#include "support/ScriptedPrompt.h"

#include "core/CategoryTable.h"
#include "core/db/Query.h"
#include "core/ui/TreeUtils.h"

#include <QTreeWidget>

namespace {

class TreeUtilsTest : public DbTest {
protected:
    // Writes the row without going through TreeUtils, so an already filled tree knows nothing of
    // it; a parent of 0 puts the node at the top level.
    void node(int id, int parent, const QString &caption)
    {
        CategoryTable::insert(server(), CategoryTableDef::goods(), id, parent, caption);
    }
    // Gives the first exact match at any depth, or null when the caption is not shown, so captions
    // need to be unique within a test.
    QTreeWidgetItem *find(const QString &caption)
    {
        const auto items = view.findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
        return items.isEmpty() ? nullptr : items.first();
    }
    // The condition is pasted into the SQL as it stands, so pass only literal conditions; the
    // default counts the whole table.
    qint64 count(const QString &where = QStringLiteral("1 = 1"))
    {
        db::Query q(server(), QStringLiteral("select count(*) from jf_qybsp where ") + where);
        return db::scalarInt(q.exec());
    }
    // A chain 1 → 2 → … → n, each node captioned "L<level>".
    void chain(int n)
    {
        for (int i = 1; i <= n; ++i) node(i, i - 1, QStringLiteral("L%1").arg(i));
    }
    // Each call makes a new helper over the same view, which shows nothing of the table until
    // StartFill is called on it.
    TreeUtils tree() { return TreeUtils(&view, server(), CategoryTableDef::goods(), QStringLiteral("所有")); }

    QTreeWidget view;
    PromptScope prompt;
};

TEST_F(TreeUtilsTest, FillShowsTheRootClosedOverOpenLevels)
{
    // With no rows there is still a root; the highest id is then 0, and having no selection gives
    // -1, not 0.
    TreeUtils empty = tree();
    empty.StartFill();
    ASSERT_EQ(view.topLevelItemCount(), 1);
    EXPECT_EQ(view.topLevelItem(0)->text(0), QStringLiteral("所有"));
    EXPECT_EQ(view.topLevelItem(0)->childCount(), 0);
    EXPECT_EQ(empty.MaxNodeId(), 0);
    EXPECT_EQ(empty.SelectedId(), -1);
    EXPECT_EQ(empty.SelectedCaption(), QString());

    node(1, 0, QStringLiteral("药品"));
    node(3, 1, QStringLiteral("中药"));
    node(12, 3, QStringLiteral("饮片"));
    node(5, 0, QStringLiteral("器械"));
    node(7, 99, QStringLiteral("孤儿")); // its parent has no row
    TreeUtils t = tree();
    t.StartFill();
    QTreeWidgetItem *root = t.root();
    // Only the two nodes with parent 0 count here; the orphan is not hung under the root instead.
    EXPECT_EQ(root->childCount(), 2);
    EXPECT_FALSE(root->isExpanded());
    EXPECT_TRUE(find(QStringLiteral("中药"))->isExpanded());
    EXPECT_EQ(find(QStringLiteral("饮片"))->parent(), find(QStringLiteral("中药")));
    EXPECT_EQ(find(QStringLiteral("孤儿")), nullptr);
    EXPECT_EQ(t.MaxNodeId(), 12);
    // The root is not counted as a level: 药品 is 1, 中药 is 2 and 饮片 is 3.
    EXPECT_EQ(TreeUtils::level(find(QStringLiteral("饮片"))), 3);
    view.setCurrentItem(find(QStringLiteral("中药")));
    EXPECT_EQ(t.SelectedId(), 3);
    EXPECT_EQ(t.SelectedCaption(), QStringLiteral("中药"));
    // Called without an item, NodeInfo gives id 0 even though node 3 is selected, so it cannot
    // stand in for SelectedId.
    EXPECT_EQ(t.NodeInfo().id, 0);
    EXPECT_EQ(t.NodeInfo(find(QStringLiteral("中药"))->parent()).caption, QStringLiteral("药品"));
}

TEST_F(TreeUtilsTest, NewNodesTakeTheNextIdAndAreStoredBeforeTheyShow)
{
    node(1, 0, QStringLiteral("药品"));
    node(3, 1, QStringLiteral("中药"));
    // The ids have gaps on purpose: the next one must be 13, one past the highest, not the free 2.
    node(12, 0, QStringLiteral("器械"));
    TreeUtils t = tree();
    t.StartFill();

    ASSERT_TRUE(t.AddSibling(QStringLiteral("西药"), find(QStringLiteral("中药"))));
    db::Query q(server(), QStringLiteral("select PID, Caption2, kmh, kmm from jf_qybsp where ID = 13"));
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.integer(QStringLiteral("PID")), 1);
    EXPECT_EQ(q.text(QStringLiteral("kmh")), QStringLiteral("13"));
    EXPECT_EQ(q.text(QStringLiteral("kmm")), QStringLiteral("西药"));
    EXPECT_EQ(find(QStringLiteral("西药"))->parent(), find(QStringLiteral("药品")));

    // The apostrophe would end an SQL string early if the caption were put into the statement
    // unescaped.
    ASSERT_TRUE(t.AddChild(QStringLiteral("O'Neil 膏"), find(QStringLiteral("西药"))));
    EXPECT_EQ(count(QStringLiteral("ID = 14 and PID = 13")), 1);
    // The root has no siblings, so the new node goes under it with parent 0.
    ASSERT_TRUE(t.AddSibling(QStringLiteral("耗材"), t.root()));
    EXPECT_EQ(count(QStringLiteral("ID = 15 and PID = 0")), 1);
    EXPECT_EQ(find(QStringLiteral("耗材"))->parent(), t.root());

    // Another workstation took 16 since the fill: the next free id is used.
    node(16, 0, QStringLiteral("别处"));
    // This tree last handed out 15 and has not been refilled, so it has to notice that 16 is taken
    // and go on to 17.
    ASSERT_TRUE(t.AddChild(QStringLiteral("敷料"), find(QStringLiteral("耗材"))));
    EXPECT_EQ(count(QStringLiteral("ID = 17 and PID = 15")), 1);
}

TEST_F(TreeUtilsTest, EightLevelsAtMost)
{
    chain(8);
    TreeUtils t = tree();
    t.StartFill();
    // A child of L7 lands on level 8, the deepest allowed, and so must raise no message.
    ASSERT_TRUE(t.AddChild(QStringLiteral("七下"), find(QStringLiteral("L7"))));
    EXPECT_EQ(TreeUtils::level(find(QStringLiteral("七下"))), 8);
    EXPECT_TRUE(prompt->shown.isEmpty());
    for (bool child : {true, false}) {
        // Cleared each round, so that the comparison below sees just the one message of this
        // attempt.
        prompt->shown.clear();
        const bool ok = child ? t.AddChild(QStringLiteral("九"), find(QStringLiteral("L8")))
                              : t.AddSibling(QStringLiteral("九"), find(QStringLiteral("L8")));
        EXPECT_FALSE(ok);
        EXPECT_EQ(prompt->messages(), QStringList{QStringLiteral("最多只能创建8级目录")});
    }
    // Eight from the chain plus the one allowed child; the refused nodes left no row behind.
    EXPECT_EQ(count(), 9);
}

TEST_F(TreeUtilsTest, DeleteTakesTheWholeBranchAndNeverTheRoot)
{
    node(1, 0, QStringLiteral("药品"));
    node(2, 1, QStringLiteral("中药"));
    node(3, 2, QStringLiteral("饮片"));
    node(4, 1, QStringLiteral("西药"));
    node(5, 0, QStringLiteral("器械"));
    TreeUtils t = tree();
    t.StartFill();
    // Deleting the root is an exception, not a false return.
    EXPECT_THROW(t.DeleteNode(t.root()), std::runtime_error);
    ASSERT_TRUE(t.DeleteNode(find(QStringLiteral("药品"))));
    // Rows 1 to 4 form the deleted branch, grandchild included, so only row 5 is left.
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(t.root()->childCount(), 1);
    EXPECT_EQ(find(QStringLiteral("饮片")), nullptr);
}

TEST_F(TreeUtilsTest, RenameChangesTheCaptionOnly)
{
    node(1, 0, QStringLiteral("药品"));
    TreeUtils t = tree();
    t.StartFill();
    t.RenameNode(QStringLiteral("药's"), find(QStringLiteral("药品")));
    EXPECT_EQ(t.lastMessage(), QStringLiteral("执行成功！"));
    EXPECT_NE(find(QStringLiteral("药's")), nullptr);
    db::Query q(server(), QStringLiteral("select Caption2, kmm from jf_qybsp where ID = 1"));
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(QStringLiteral("Caption2")), QStringLiteral("药's"));
    // AddSibling fills kmm from the caption, but a rename leaves it at the old text.
    EXPECT_EQ(q.text(QStringLiteral("kmm")), QStringLiteral("药品"));
}

}
