#include "core/ui/UpgradeWaitNotice.h"

#include "core/ui/UpgradeWaitBox.h"

#include <QCoreApplication>
#include <memory>

db::UpgradeWait upgradeWaitNotice()
{
    auto shown = std::make_shared<std::unique_ptr<UpgradeWaitBox>>();
    return {[shown](const db::UpgradeHolder &holder) {
                if (!*shown) {
                    *shown = std::make_unique<UpgradeWaitBox>();
                    (*shown)->tell(holder);
                    (*shown)->show();
                }
                (*shown)->tell(holder);
                // Each try of the lock waits its moment: only what came meanwhile.
                QCoreApplication::processEvents(QEventLoop::AllEvents);
                return !(*shown)->leaving();
            },
            [shown] { shown->reset(); }};
}
