#pragma once

#include "core/db/Schema.h"

#include <QString>

// What a start shows while another workstation upgrades the database it
// opens: the please-wait box saying so, for as long as it waits, the windows
// painted and their timers running meanwhile (typing and clicks wait).
db::UpgradeWait upgradeWaitNotice();
QString upgradeWaitText();
