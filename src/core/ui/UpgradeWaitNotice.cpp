#include "core/ui/UpgradeWaitNotice.h"

#include "core/ui/PleaseWaitBox.h"

#include <QEventLoop>
#include <QTimer>
#include <memory>
#include <optional>

QString upgradeWaitText()
{
    return QStringLiteral("其他电脑正在升级数据库，请稍候……");
}

db::UpgradeWait upgradeWaitNotice()
{
    auto shown = std::make_shared<std::optional<PleaseWait>>();
    return {[shown] {
                if (!*shown) shown->emplace(upgradeWaitText());
                // A login is under way: a second one must not start meanwhile.
                QEventLoop moment;
                QTimer::singleShot(100, &moment, &QEventLoop::quit);
                moment.exec(QEventLoop::ExcludeUserInputEvents);
            },
            [shown] { shown->reset(); }};
}
