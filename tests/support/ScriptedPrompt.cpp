/*
 * Stands in for the user's dialogs: each call is first recorded in shown, then answered from the
 * front of a queue the test filled beforehand. Answers are used up in call order, so a test must
 * queue them in the order the program asks. PromptScope installs such a prompt and keeps a plain
 * pointer to it for the test.
 */
#include "support/ScriptedPrompt.h"

#include <QPrinter>

void ScriptedPrompt::message(QWidget *, const QString &title, const QString &text, Icon)
{
    shown.append({QStringLiteral("message"), title, text});
}

bool ScriptedPrompt::question(QWidget *, const QString &title, const QString &text)
{
    shown.append({QStringLiteral("question"), title, text});
    if (answers.empty()) return false;
    const bool a = answers.front();
    answers.pop_front();
    return a;
}

std::optional<QString> ScriptedPrompt::input(QWidget *, const QString &title, const QString &label, const QString &,
                                             bool)
{
    shown.append({QStringLiteral("input"), title, label});
    if (inputs.empty()) return std::nullopt;
    // An entry may itself be nullopt, which scripts a cancelled input ahead of later answered
    // ones.
    auto v = inputs.front();
    inputs.pop_front();
    return v;
}

QString ScriptedPrompt::saveFileName(QWidget *, const QString &caption, const QString &, const QString &filter)
{
    shown.append({QStringLiteral("save"), caption, filter});
    // The save, open and folder dialogs draw on the same queue, so their paths are queued in one
    // common order.
    if (files.empty()) return QString();
    const QString f = files.front();
    files.pop_front();
    return f;
}

QString ScriptedPrompt::openFileName(QWidget *, const QString &caption, const QString &, const QString &filter)
{
    shown.append({QStringLiteral("open"), caption, filter});
    if (files.empty()) return QString();
    const QString f = files.front();
    files.pop_front();
    return f;
}

QString ScriptedPrompt::existingDirectory(QWidget *, const QString &caption, const QString &)
{
    shown.append({QStringLiteral("dir"), caption, QString()});
    if (files.empty()) return QString();
    const QString f = files.front();
    files.pop_front();
    return f;
}

void ScriptedPrompt::preview(QWidget *, const QString &title, const std::function<bool(QPrinter *)> &paint)
{
    shown.append({QStringLiteral("preview"), title, QString()});
    // Without a target file paint is not called, and previewFinished keeps the value of an earlier
    // preview.
    if (previewPdf.isEmpty()) return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(previewPdf);
    if (beforePreviewPaint) beforePreviewPaint();
    previewFinished = paint(&printer);
}

QStringList ScriptedPrompt::messages() const
{
    QStringList out;
    for (const Shown &s : shown)
        if (s.kind == u"message") out << s.text;
    return out;
}

QString ScriptedPrompt::lastMessage() const
{
    const QStringList m = messages();
    // last() requires a non-empty list, so no messages yet gives an empty string.
    return m.isEmpty() ? QString() : m.last();
}

PromptScope::PromptScope()
{
    auto p = std::make_unique<ScriptedPrompt>();
    // The pointer is taken before the move, which leaves p null. Ownership passes to install(), so
    // p_ must not be deleted here or used once the prompt is replaced.
    p_ = p.get();
    Prompt::install(std::move(p));
}

PromptScope::~PromptScope()
{
    Prompt::install(nullptr);
}
