#pragma once

#include "inventory/ui/ImportDialog.h"

// TFormdrgys ("导入供货商"): suppliers from a sheet.
class SupplierImportDialog : public ImportDialog {
    Q_OBJECT
public:
    explicit SupplierImportDialog(QWidget *parent = nullptr);

protected:
    Imported importFile(const QString &fileName) override;
};
