#pragma once

#include "core/ui/WorkScreen.h"

#include <QDialog>

class QFileSystemModel;
class QLineEdit;
class QListView;
class QPushButton;
class QRadioButton;
class QTreeView;

// TFormxtbf ("数据备份与恢复"): backs up the workstation's databases (see LocalBackup) and,
// for admin only, restores a backup over them.
class BackupScreen : public WorkScreen {
    Q_OBJECT
public:
    explicit BackupScreen(QWidget *parent = nullptr);
    bool opensMaximized() const override { return false; }

    QRadioButton *defaultRadio() const { return toDefault_; }
    QRadioButton *chosenRadio() const { return toChosen_; }
    QRadioButton *restoreRadio() const { return fromSource_; }
    QLineEdit *folderBox() const { return folder_; }
    QPushButton *folderButton() const { return folderButton_; }
    QLineEdit *sourceBox() const { return source_; }
    QPushButton *sourceButton() const { return sourceButton_; }
    QPushButton *restoreButton() const { return restore_; }

    void backup();
    void restore();
    void chooseFolder();
    void chooseSource();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void radioChanged();

    QRadioButton *toDefault_;
    QRadioButton *toChosen_;
    QRadioButton *fromSource_;
    QLineEdit *folder_;
    QPushButton *folderButton_;
    QLineEdit *source_;
    QPushButton *sourceButton_;
    QPushButton *restore_;
};

// Tqdljfm ("确定路径"): picks the backup folder, with a folder tree, the
// database files of the folder shown, and "新建文件夹".
class BackupFolderDialog : public QDialog {
    Q_OBJECT
public:
    explicit BackupFolderDialog(const QString &start, QWidget *parent = nullptr);
    QString folder() const;
    void setFolder(const QString &path);
    void newFolder();
    // "确定&Y": the folder for the backup screen's box.
    QString confirmedFolder();

private:
    QFileSystemModel *dirs_;
    QFileSystemModel *files_;
    QTreeView *tree_;
    QListView *list_;
};
