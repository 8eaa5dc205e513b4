#include "app/AllMigrations.h"

#include "core/CoreSchema.h"

void registerAllMigrations()
{
    registerCoreMigrations();
}
