/*
 * Lets a test feed rows to a printed layout, render it to a PDF in a temporary folder and check
 * the text read back from it.
 */
#pragma once

#include "core/report/ListReportLayout.h"
#include "core/report/RowSource.h"
#include "support/Literals.h"
#include "support/PdfText.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// Printed layouts rendered to PDF and read back as text.
namespace LayoutTesting {

inline std::shared_ptr<report::RecordRows> rowsOf(std::initializer_list<QVariantMap> rows)
{
    return std::make_shared<report::RecordRows>(QList<QVariantMap>(rows));
}

inline void expectAll(const QString &text, std::initializer_list<const char *> wanted)
{
    // A missing text fails the test without ending the loop, so one run names each absent text.
    for (const char *w : wanted) EXPECT_TRUE(text.contains(u(w))) << w << "\n" << text.toStdString();
}

// One list layout with one row and the texts its page must show.
struct ListCase {
    const char *name;
    std::function<std::unique_ptr<ListReportLayout>(std::shared_ptr<const report::RowSource>)> make;
    QVariantMap row;
    std::initializer_list<const char *> expected;
};

class LayoutTest : public ::testing::Test {
protected:
    QString pdf(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    QString render(const report::PrintLayout &l)
    {
        // Every call within a test uses this one path, so compare the returned texts, not the
        // files.
        const QString file = pdf("out.pdf");
        EXPECT_TRUE(l.toPdf(file));
        return PdfText::text(file);
    }
    QTemporaryDir dir;
};

}
