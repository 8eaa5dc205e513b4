/*
 * Ends a stored save: a change returns early with the dialog accepted, otherwise an empty
 * `readyForNext` is simply skipped.
 */
#include "core/ui/SaveEnding.h"

#include "core/ui/Prompt.h"

#include <QDialog>

void endSave(QDialog *dialog, bool modified, const std::function<void()> &readyForNext, const QString &addedText)
{
    if (modified) {
        Prompt::info(dialog, QStringLiteral("修改成功！"));
        dialog->accept();
        return;
    }
    if (readyForNext) readyForNext();
    if (!addedText.isEmpty()) Prompt::info(dialog, addedText);
}
