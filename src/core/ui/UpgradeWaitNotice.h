#pragma once

#include "core/db/Schema.h"

// What a start shows while another workstation upgrades the database it
// opens: the UpgradeWaitBox, for as long as it waits, the windows painted and
// their timers running meanwhile; the user may stop waiting there.
db::UpgradeWait upgradeWaitNotice();
