#pragma once

#include <QString>
#include <functional>

class QDialog;

// How an editor dialog ends a stored save: a change says "修改成功！" and
// closes the dialog; a new record keeps it open for the next one, emptied by
// `readyForNext`, and then says `addedText` when there is one.
void endSave(QDialog *dialog, bool modified, const std::function<void()> &readyForNext,
             const QString &addedText = QStringLiteral("新增成功！"));
