#pragma once

#include "members/CardVoucherLabels.h"
#include "core/db/Rows.h"

class QWidget;

// The printed output of the card screens: the issue voucher, the top-up
// voucher and the top-up daily report.
namespace CardPrints {
// Straight to the printer.
void issueVoucher(QWidget *parent, const LabelValues &labels);
// Straight to the printer, or as a modal preview (reprint).
void topUpVoucher(QWidget *parent, const LabelValues &labels, bool preview);
// Modal preview; nothing when there are no rows.
void dailyReport(QWidget *parent, const Rows &rows, const LabelValues &labels);

// Direct prints go into this PDF file instead of the printer while it is set
// (tests, and workstations without a printer).
void setDirectPrintPdf(const QString &file);
}
