/*
 * Supplies the captions of a supplier import and runs Suppliers::importFile on the given file,
 * passing its progress to advance() and handing back the imported result with its note.
 */
#include "inventory/ui/SupplierImportDialog.h"

#include "core/DataModule.h"
#include "inventory/Suppliers.h"

SupplierImportDialog::SupplierImportDialog(QWidget *parent)
    : ImportDialog(QStringLiteral("导入供货商"), QStringLiteral("供货商资料导入格式"), QStringLiteral("导入供货商资料"), parent)
{
}

ImportDialog::Imported SupplierImportDialog::importFile(const QString &fileName)
{
    const auto result = Suppliers::importFile(DataModule::instance().server(), fileName,
                                              [this](int done, int total) { advance(done, total); });
    return {result.imported, result.note()};
}
