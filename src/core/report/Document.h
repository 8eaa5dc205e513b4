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
};

// Everything one print puts on paper: built, then previewed, printed or saved.
struct Document {
    QString title;
    QList<Section> sections;

    static Document of(const Layout &layout, std::shared_ptr<const RowSource> rows = nullptr,
                       const QVariantMap &values = {});
};

} // namespace report
