#pragma once

#include "core/ui/Prompt.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <deque>

// A prompt that records what the program showed and answers from a script.
// Questions with no scripted answer are answered No; inputs are cancelled;
// file dialogs return empty; previews render into `previewPdf` when set.
class ScriptedPrompt : public Prompt {
public:
    struct Shown {
        QString kind; // message, question, input, save, open, dir, preview
        QString title;
        QString text; // for a file dialog: its filter
    };

    void message(QWidget *, const QString &title, const QString &text, Icon) override;
    bool question(QWidget *, const QString &title, const QString &text) override;
    std::optional<QString> input(QWidget *, const QString &title, const QString &label, const QString &text,
                                 bool password) override;
    QString saveFileName(QWidget *, const QString &caption, const QString &, const QString &filter) override;
    QString openFileName(QWidget *, const QString &caption, const QString &, const QString &filter) override;
    QString existingDirectory(QWidget *, const QString &caption, const QString &) override;
    void preview(QWidget *, const QString &title, const std::function<bool(QPrinter *)> &paint) override;
    void beep() override { ++beeps; }

    // Script.
    std::deque<bool> answers;
    std::deque<std::optional<QString>> inputs;
    std::deque<QString> files;
    QString previewPdf;
    bool previewFinished = false; // the last preview rendered every page
    std::function<void()> beforePreviewPaint; // runs as the preview starts painting

    QList<Shown> shown;
    int beeps = 0;

    QStringList messages() const;
    QString lastMessage() const;
};

// Installs a fresh ScriptedPrompt for the scope of a test and hands it out.
class PromptScope {
public:
    PromptScope();
    ~PromptScope();
    ScriptedPrompt &operator*() { return *p_; }
    ScriptedPrompt *operator->() { return p_; }

private:
    ScriptedPrompt *p_;
};
