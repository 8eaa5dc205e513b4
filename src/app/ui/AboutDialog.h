/*
 * Declares the about box; its constructor builds everything it shows.
 */
#pragma once

#include <QDialog>

// TFormabout: "关于本软件".
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget *parent = nullptr);
};
