#include "core/ui/UpgradeWaitNotice.h"

#include "core/ui/UpgradeWaitBox.h"

#include <QCoreApplication>
#include <functional>
#include <memory>

db::UpgradeWait upgradeWaitNotice()
{
    auto shown = std::make_shared<std::unique_ptr<UpgradeWaitBox>>();
    // Told what it waits for, the box shows (once) and the windows take what came meanwhile:
    // each try waits its moment. False: the user leaves.
    const auto pause = [shown](const std::function<void(UpgradeWaitBox &)> &tell) {
        const bool first = !*shown;
        if (first) *shown = std::make_unique<UpgradeWaitBox>();
        tell(**shown);
        if (first) (*shown)->show();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return !(*shown)->leaving();
    };
    return {[pause](const db::UpgradeHolder &holder) {
                return pause([&holder](UpgradeWaitBox &box) { box.tell(holder); });
            },
            [shown] { shown->reset(); },
            [pause] { return pause([](UpgradeWaitBox &box) { box.tellBusy(); }); }};
}
