/*
 * Checks two helpers that dialogs share: one lays captions and boxes out in a grid, the other ends
 * a save. The second either closes the dialog or empties it for another record, and the scripted
 * prompt records what the user is told.
 */
#include "core/ui/QueryPanel.h"
#include "core/ui/SaveEnding.h"

#include "support/ScriptedPrompt.h"

#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

TEST(QueryPanel, FieldsFillTheLinesInPairsAndSayWhereTheNextLineStarts)
{
    QWidget w;
    auto *g = new QGridLayout(&w);
    QList<QueryPanel::Field> fields;
    for (int i = 0; i < 5; ++i) fields << QueryPanel::Field{QStringLiteral("c%1").arg(i), new QLineEdit(&w)};

    EXPECT_EQ(QueryPanel::addFields(g, fields, 2, 1), 4);
    // The fifth pair opens line 3 at the first column; its caption stands left of its box.
    auto *caption = qobject_cast<QLabel *>(g->itemAtPosition(3, 0)->widget());
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), QStringLiteral("c4"));
    EXPECT_EQ(g->itemAtPosition(3, 1)->widget(), fields[4].box);
    EXPECT_EQ(g->itemAtPosition(2, 3)->widget(), fields[3].box);
    // Without fields the starting line comes back unchanged.
    EXPECT_EQ(QueryPanel::addFields(g, {}, 3, 5), 5);
}

TEST(SaveEnding, AChangeClosesAndANewRecordStaysOpenForTheNext)
{
    struct Case {
        bool modified;
        QString addedText;
        bool expectClosed;
        bool expectEmptied;
        QStringList expectMessages;
    };
    const QList<Case> cases{
        {true, QStringLiteral("新增成功！"), true, false, {QStringLiteral("修改成功！")}},
        {false, QStringLiteral("新增成功！"), false, true, {QStringLiteral("新增成功！")}},
        {false, QString(), false, true, {}},
    };
    for (const Case &c : cases) {
        PromptScope prompt;
        QDialog d;
        d.show();
        bool emptied = false;
        bool emptiedBeforeMessage = false;
        endSave(&d, c.modified, [&] {
            emptied = true;
            // No message yet means the form was emptied first.
            emptiedBeforeMessage = prompt->messages().isEmpty();
        }, c.addedText);
        EXPECT_EQ(!d.isVisible(), c.expectClosed);
        EXPECT_EQ(d.result() == QDialog::Accepted, c.expectClosed);
        EXPECT_EQ(emptied, c.expectEmptied);
        // Passes trivially where nothing is emptied.
        EXPECT_TRUE(!emptied || emptiedBeforeMessage);
        EXPECT_EQ(prompt->messages(), c.expectMessages);
    }
}
