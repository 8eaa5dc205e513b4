#pragma once

#include "core/report/Layout.h"
#include "core/report/RowSource.h"

#include <QList>
#include <QVariantMap>
#include <memory>

namespace report {

// One layout over its rows; each section of a document starts on a new page.
struct Section {
    std::shared_ptr<const Layout> layout;
    std::shared_ptr<const RowSource> rows; // null: a layout without a dataset
    // Values outside the rows for fields and [tokens], such as the master
    // record of a detail list ("tb_khb.khmc"); keys compare case-insensitively.
    QVariantMap values;
    // False for a part of a document cut into several sections whose summary
    // (the whole document's total) prints once, after its last part.
    bool summary = true;
};

// Everything one print puts on paper: built, then previewed, printed or saved.
struct Document {
    QString title;
    QList<Section> sections;

    static Document of(const Layout &layout, std::shared_ptr<const RowSource> rows = nullptr,
                       const QVariantMap &values = {});
};

} // namespace report
